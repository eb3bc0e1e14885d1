// The stand-in live-link query library: answers for the stand-in renderers of this
// machine from the scene files they publish (standins/renderer/scene_exchange.h).
//
// Export: void* vantrix_live_initialize(void), left out when built with
// VXSTANDIN_NO_INITIALIZE. Objects begin with a pointer to their table of operations,
// laid out as the plug-in calls them (livelink/live_link_tables.h):
//   live object,  position 2: void* get_query_api(void* self)
//   query object, position 1: uint8_t connect(void* self, int64_t pid)
//                 position 6: const char* scene_xml(void* self)
// connect succeeds when the process runs and has published a scene file since it started;
// scene_xml gives the scene read at the last connect, or null after a failed one. Every
// other position writes "stand-in live-link: unexpected call of <object> position <n>" to
// stderr and aborts the process.
//
// Environment, read at every call so that one loaded library can change its manner:
//   VXSTANDIN_LIVELINK  normal (default); null-init: initialise gives null; throw-init:
//                       initialise throws std::runtime_error into its caller; null-query:
//                       get_query_api gives null; garbage: scene_xml gives bytes that are
//                       not XML (the scene with every '<' made '['); huge: the scene behind
//                       an 8 MiB comment; null-scene: scene_xml gives null; hang-connect,
//                       hang-scene: connect or scene_xml does not return until the variable
//                       names another mode (re-read every 20 ms; unset names none, so a call
//                       left hanging never returns), then goes on as that mode says;
//                       await-connect: scene_xml first waits, up to 500 ms, for another
//                       connect, so that callers who do not take turns read each other's scene;
//                       crash-scene: scene_xml writes to an address below 64 KiB (an access violation);
//                       scribble-scene: scene_xml first writes 4 bytes (a length of 1 MiB) to the
//                       handle its process's command line names last
//   livelink-mode.txt   in the scene folder: when present, its text is the mode, in place of the
//                       variable (a test changes a library loaded in another process through it)
//   VXSTANDIN_DIR, VXSTANDIN_TRACE  see scene_exchange.h
#include "base/text.h"
#include "base/thread_annotations.h"
#include "base/unique_handle.h"
#include "livelink/live_link_tables.h"
#include "standins/renderer/scene_exchange.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

enum class Mode {
    Normal,
    NullInit,
    ThrowInit,
    NullQuery,
    Garbage,
    Huge,
    NullScene,
    HangConnect,
    HangScene,
    AwaitConnect,
    CrashScene,
    ScribbleScene
};

constexpr const wchar_t* kModeVariable = L"VXSTANDIN_LIVELINK";
constexpr const wchar_t* kModeFileName = L"livelink-mode.txt";

// The mode file in the scene folder wins over the variable: a test changes the
// manner of a library loaded in another process (the plug-in's live-link
// helper) through it, as the helper's environment was fixed at its start.
std::string ModeText() {
    const std::filesystem::path file = standin::SceneFolder() / kModeFileName;
    vx::UniqueFileHandle handle(::CreateFileW(file.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle) {
        char buffer[64];
        DWORD n = 0;
        if (::ReadFile(handle.get(), buffer, sizeof buffer, &n, nullptr)) return std::string(buffer, n);
    }
    return vx::WideToUtf8(standin::EnvironmentText(kModeVariable).value_or(L""));
}

Mode CurrentMode() {
    const std::string text = ModeText();
    if (text.empty() || text == "normal") return Mode::Normal;
    if (text == "null-init") return Mode::NullInit;
    if (text == "throw-init") return Mode::ThrowInit;
    if (text == "null-query") return Mode::NullQuery;
    if (text == "garbage") return Mode::Garbage;
    if (text == "huge") return Mode::Huge;
    if (text == "null-scene") return Mode::NullScene;
    if (text == "hang-connect") return Mode::HangConnect;
    if (text == "hang-scene") return Mode::HangScene;
    if (text == "await-connect") return Mode::AwaitConnect;
    if (text == "crash-scene") return Mode::CrashScene;
    if (text == "scribble-scene") return Mode::ScribbleScene;
    const std::string complaint = "stand-in live-link: unknown VXSTANDIN_LIVELINK \"" + text + "\", acting normal";
    std::fprintf(stderr, "%s\n", complaint.c_str());
    standin::Trace(complaint);
    return Mode::Normal;
}

void Say(const std::string& event) { standin::Trace("live-link " + event); }

// A call that never returns, as far as its caller can tell: it goes on only once the
// variable names another mode. Unset names none, so a call left hanging when the
// process ends is still in here.
void HangWhile(const char* mode, const std::string& call) {
    Say(call + " hangs");
    for (;;) {
        const std::string now = ModeText();
        if (!now.empty() && now != mode) break;
        ::Sleep(20);
    }
    Say(call + " returns");
}

using Unexpected = vx::LiveLinkUnusedFn;

[[noreturn]] void FailUnexpected(const char* object, int position) {
    const std::string text =
        std::string("stand-in live-link: unexpected call of ") + object + " position " + std::to_string(position);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    standin::Trace(text);
    // Otherwise the runtime of a windowed process would stop on a message box nobody answers.
    _set_error_mode(_OUT_TO_STDERR);
    std::abort();
}

// One distinct function per position, so the message names the position that was called.
template <int Position>
void UnexpectedLive(void*) {
    FailUnexpected("live object", Position);
}

template <int Position>
void UnexpectedQuery(void*) {
    FailUnexpected("query object", Position);
}

// Each table as the plug-in sees it, then more positions up to 7, so that a call
// past the last position the plug-in knows fails visibly too.
struct LiveTable {
    vx::LiveLinkLiveTable known;
    Unexpected position3, position4, position5, position6, position7;
};
static_assert(offsetof(LiveTable, known) == 0 && sizeof(LiveTable) == 8 * sizeof(void*));

struct QueryTable {
    vx::LiveLinkQueryTable known;
    Unexpected position7;
};
static_assert(offsetof(QueryTable, known) == 0 && sizeof(QueryTable) == 8 * sizeof(void*));

struct LiveObject {
    const LiveTable* table;
};
struct QueryObject {
    const QueryTable* table;
};

// The reply state of the one query object; its calls may come from any thread.
vx::Mutex g_lock;
bool g_connected VX_GUARDED_BY(g_lock) = false;
std::string g_scene VX_GUARDED_BY(g_lock);      // as read at the last successful connect
std::string g_reply VX_GUARDED_BY(g_lock);      // what scene_xml last handed out
uint64_t g_connects VX_GUARDED_BY(g_lock) = 0;  // connects so far, for await-connect
vx::CondVar g_connectMade;

// A scene file counts only if it was written since the process started: a file left by an
// ended renderer may carry the number that the system has given to a new process. Some slack,
// since file times and process times need not come from the same clock reading.
constexpr ULONGLONG kClockSlack = 100 * 10'000;  // 100 ms in 100 ns units

ULONGLONG Ticks(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The process's start time, when it is still running.
std::optional<ULONGLONG> RunningSince(DWORD pid) {
    vx::UniqueHandleKernel process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!process || ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return std::nullopt;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
    return Ticks(created);
}

std::optional<std::string> ReadScene(DWORD pid, ULONGLONG since) {
    // Every sharing mode, so the renderer can replace the file while it is read.
    vx::UniqueFileHandle file(::CreateFileW(standin::SceneFile(pid).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME written{};
    if (!file || !::GetFileTime(file.get(), nullptr, nullptr, &written) || Ticks(written) + kClockSlack < since)
        return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    DWORD n = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return text;
}

uint8_t Connect(void*, int64_t pid) {
    // Before the lock, so that the hang holds nothing of the library's own.
    if (CurrentMode() == Mode::HangConnect) HangWhile("hang-connect", "connect " + std::to_string(pid));
    vx::MutexLock lock(g_lock);
    g_connected = false;
    g_scene.clear();
    const char* why = "not a process number";
    if (pid > 0 && pid <= static_cast<int64_t>(MAXDWORD)) {
        why = "not running";
        if (const auto since = RunningSince(static_cast<DWORD>(pid))) {
            why = "no scene";
            if (auto scene = ReadScene(static_cast<DWORD>(pid), *since)) {
                g_scene = std::move(*scene);
                g_connected = true;
            }
        }
    }
    Say("connect " + std::to_string(pid) + (g_connected ? " -> yes" : std::string(" -> no (") + why + ")"));
    ++g_connects;
    g_connectMade.NotifyAll();
    return g_connected ? 1 : 0;
}

std::string Garbled(std::string text) {
    std::replace(text.begin(), text.end(), '<', '[');
    return "\x01\x02 not xml \xff " + text;
}

// The same scene after a comment of 8 MiB, its declaration first so the document stays valid.
std::string Padded(const std::string& scene) {
    constexpr size_t kPadding = 8u << 20;
    const size_t declarationEnd = scene.compare(0, 5, "<?xml") == 0 ? scene.find("?>") : std::string::npos;
    const size_t body = declarationEnd == std::string::npos ? 0 : declarationEnd + 2;
    std::string out;
    out.reserve(kPadding + scene.size() + 16);
    out.append(scene, 0, body);
    out += "<!--";
    out.append(kPadding, 'x');
    out += "-->";
    out.append(scene, body);
    return out;
}

// A library that writes where it should not: to the handle its process was
// handed last on its command line, a frame length of 1 MiB and nothing after
// it, so that what follows is read as part of a frame that never ends.
void ScribbleOnTheLastHandle() {
    const wchar_t* line = ::GetCommandLineW();
    const wchar_t* last = std::wcsrchr(line, L' ');
    const unsigned long long value = last ? std::wcstoull(last + 1, nullptr, 10) : 0;
    const unsigned char junk[] = {0x00, 0x00, 0x10, 0x00};
    DWORD written = 0;
    const bool wrote = value && ::WriteFile(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)), junk, sizeof junk,
                                            &written, nullptr);
    Say(std::string("scene_xml scribbles") + (wrote ? "" : " (nowhere)"));
}

const char* SceneXml(void*) {
    if (CurrentMode() == Mode::HangScene) HangWhile("hang-scene", "scene_xml");
    if (CurrentMode() == Mode::ScribbleScene) ScribbleOnTheLastHandle();
    if (CurrentMode() == Mode::CrashScene) {
        Say("scene_xml crashes");
        volatile uintptr_t nowhere = 16;
        *reinterpret_cast<volatile int*>(nowhere) = 0;  // an access violation, as a broken library makes
    }
    vx::MutexLock lock(g_lock);
    if (CurrentMode() == Mode::AwaitConnect) {
        const uint64_t seen = g_connects;
        g_connectMade.WaitFor(g_lock, std::chrono::milliseconds(500),
                              [seen]() VX_REQUIRES(g_lock) { return g_connects != seen; });
    }
    const Mode mode = CurrentMode();
    if (!g_connected || mode == Mode::NullScene) {
        Say("scene_xml -> null");
        return nullptr;
    }
    switch (mode) {
    case Mode::Garbage: g_reply = Garbled(g_scene); break;
    case Mode::Huge: g_reply = Padded(g_scene); break;
    default: g_reply = g_scene; break;
    }
    Say("scene_xml -> " + std::to_string(g_reply.size()) + " bytes");
    return g_reply.c_str();
}

constexpr QueryTable kQueryTable{{UnexpectedQuery<0>, Connect, UnexpectedQuery<2>, UnexpectedQuery<3>,
                                  UnexpectedQuery<4>, UnexpectedQuery<5>, SceneXml},
                                 UnexpectedQuery<7>};
QueryObject g_query{&kQueryTable};

void* GetQueryApi(void*) {
    if (CurrentMode() == Mode::NullQuery) {
        Say("get_query_api -> null");
        return nullptr;
    }
    return &g_query;
}

constexpr LiveTable kLiveTable{{UnexpectedLive<0>, UnexpectedLive<1>, GetQueryApi},
                               UnexpectedLive<3>,
                               UnexpectedLive<4>,
                               UnexpectedLive<5>,
                               UnexpectedLive<6>,
                               UnexpectedLive<7>};
[[maybe_unused]] LiveObject g_live{&kLiveTable};  // unreachable in the build without the export

}  // namespace

#ifndef VXSTANDIN_NO_INITIALIZE
extern "C" __declspec(dllexport) void* vantrix_live_initialize(void) {
    switch (CurrentMode()) {
    case Mode::NullInit: Say("initialize -> null"); return nullptr;
    // Into the caller's frames: both modules come from the same toolchain, so it unwinds there.
    case Mode::ThrowInit:
        Say("initialize -> throws");
        throw std::runtime_error("stand-in live-link: initialise failed");
    default: break;
    }
    Say("initialize -> live object");
    return &g_live;
}
#endif
