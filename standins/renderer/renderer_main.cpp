// The stand-in renderer, for tests and the demo: started as
//   "<exe>" -import "<file>"
// it reads the file and publishes a scene holding a model named after the file's stem
// (scene_layout.h) as scene-<pid>.xml in the scene folder (scene_exchange.h), where the
// stand-in live-link library finds it. It needs no window and lives on its own for a while.
// "--version", or no argument at all, exits at once with 0; a command line it does not
// understand, or a setting it cannot read, exits with 2.
//
// Environment, inherited from whoever starts it:
//   VXSTANDIN_RENDERER_<stem>  the behaviour for this one model; the variable's name is
//                              standin::OverrideVariable(stem): every character other than an
//                              ASCII letter or digit becomes '_'. Wins over VXSTANDIN_RENDERER.
//   VXSTANDIN_RENDERER         the behaviour for every other model (standin::ParseRendererBehaviour):
//                              instant (default)  the model appears at once
//                              delay:<ms>         the model appears after ms milliseconds
//                              never              the model never appears
//                              exit, exit:<code>  exits at once, publishing nothing, with exit code 0 or
//                                                 that code (0 to 4294967295)
//                              inactive           the model appears inside a model set marked "inactive"
//                              depth:<n>          the model element at element level n (root = 1)
//                              hold:<ms>          the imported file stays open for ms milliseconds
//                                                 without delete sharing, so removing it fails
//                              case               the model name appears with its ASCII letter case swapped
//                              handoff            as a single-instance program: the process started
//                                                 starts a second one of itself on the same file and
//                                                 exits 0; that one opens the file 2.5 s later and
//                                                 then behaves as the other words say
//                              several joined by commas: "delay:500,hold:3000"
//   VXSTANDIN_LIFETIME_MS      how long the process lives, default 30000; a delay not shorter
//                              than the lifetime means the model never appears
//   VXSTANDIN_DIR, VXSTANDIN_TRACE  see scene_exchange.h
#include "base/text.h"
#include "base/unique_handle.h"
#include "standins/renderer/scene_exchange.h"
#include "standins/renderer/scene_layout.h"

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using standin::RendererBehaviour;

constexpr int kDefaultLifetimeMs = 30000;

const DWORD g_pid = ::GetCurrentProcessId();

void Say(const std::string& event) { standin::Trace("renderer " + std::to_string(g_pid) + " " + event); }

// The command line after the program's own (possibly quoted) item.
std::wstring Arguments(std::wstring_view line) {
    size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring_view::npos ? line.size() : at + 1;
    } else {
        at = std::min(line.find_first_of(L" \t"), line.size());
    }
    at = std::min(line.find_first_not_of(L" \t", at), line.size());
    return std::wstring(line.substr(at));
}

// Written aside and moved into place, so a reader sees the old scene or the new one, never half of one.
void Publish(const std::string& xml) {
    const fs::path file = standin::SceneFile(g_pid);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const std::wstring aside = file.wstring() + L".tmp";
    {
        vx::UniqueFileHandle out(
            ::CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!out || !::WriteFile(out.get(), xml.data(), static_cast<DWORD>(xml.size()), &written, nullptr) ||
            written != xml.size()) {
            Say("cannot write its scene: error " + std::to_string(::GetLastError()));
            return;
        }
    }
    // A reader that has the old file open makes the replacement fail for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::MoveFileExW(aside.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        ::Sleep(10);
    }
    Say("cannot publish its scene: error " + std::to_string(::GetLastError()));
    ::DeleteFileW(aside.c_str());
}

// The imported file, read whole; while the behaviour holds it, kept open sharing reading only,
// as a program still importing it would, so that nobody can change or remove it meanwhile.
struct Imported {
    bool read = false;
    vx::UniqueFileHandle held;
};

Imported ReadImported(const std::wstring& path, bool hold) {
    const DWORD share = hold ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    Imported result;
    vx::UniqueFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        Say("cannot read \"" + vx::WideToUtf8(path) + "\": error " + std::to_string(::GetLastError()));
        return result;
    }
    uint64_t total = 0;
    char buffer[64 * 1024];
    DWORD n = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) total += n;
    Say("read " + std::to_string(total) + " bytes");
    result.read = true;
    if (hold) result.held = std::move(file);
    return result;
}

// The behaviour for this model and the variable it came from.
struct Chosen {
    std::optional<RendererBehaviour> behaviour;
    std::string text, source;
};

Chosen ChooseBehaviour(const std::wstring& stem) {
    const std::wstring own = standin::OverrideVariable(stem);
    Chosen c;
    auto value = standin::EnvironmentText(own.c_str());
    c.source = vx::WideToUtf8(own);
    if (!value) {
        value = standin::EnvironmentText(L"VXSTANDIN_RENDERER");
        c.source = value ? "VXSTANDIN_RENDERER" : "default";
    }
    c.text = vx::WideToUtf8(value.value_or(L""));
    c.behaviour = standin::ParseRendererBehaviour(c.text);
    return c;
}

std::optional<int> Lifetime() {
    const auto text = standin::EnvironmentText(L"VXSTANDIN_LIFETIME_MS");
    if (!text) return kDefaultLifetimeMs;
    return standin::ParseMilliseconds(vx::WideToUtf8(*text));
}

constexpr DWORD kHandedOnOpenMs = 2500;
constexpr const wchar_t* kHandedOnVariable = L"VXSTANDIN_HANDED_ON";

// The second process of a hand-off, on the same command line; its id, or nothing.
std::optional<DWORD> HandOn() {
    wchar_t self[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    if (length == 0 || length >= std::size(self)) return std::nullopt;
    if (!::SetEnvironmentVariableW(kHandedOnVariable, L"1")) return std::nullopt;
    std::wstring commandLine = ::GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process))
        return std::nullopt;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return process.dwProcessId;
}

int Run(const std::vector<std::wstring>& args) {
    const ULONGLONG start = ::GetTickCount64();
    Say("started: " + vx::WideToUtf8(Arguments(::GetCommandLineW())));
    if (args.size() != 3 || args[1] != L"-import") {
        Say("cannot understand its command line");
        return 2;
    }
    const std::wstring& path = args[2];
    const std::wstring stem = standin::ModelStem(path);
    const Chosen chosen = ChooseBehaviour(stem);
    const std::optional<int> lifetime = Lifetime();
    if (!chosen.behaviour || !lifetime) {
        Say(!lifetime ? "cannot read VXSTANDIN_LIFETIME_MS"
                      : "cannot read behaviour \"" + chosen.text + "\" of " + chosen.source);
        return 2;
    }
    const RendererBehaviour& b = *chosen.behaviour;
    if (b.arrival == RendererBehaviour::Arrival::Exit) {
        Say("exiting");
        return static_cast<int>(b.exitCode);
    }

    if (b.handOff && !standin::EnvironmentText(kHandedOnVariable)) {
        const std::optional<DWORD> other = HandOn();
        if (!other) {
            Say("could not hand the file on");
            return 2;
        }
        Say("handed the file to renderer " + std::to_string(*other));
        return 0;
    }

    Publish(standin::SceneXml(std::nullopt, b));
    Say("published an empty scene");
    if (b.handOff) {
        ::Sleep(kHandedOnOpenMs);
        Say("opens the file handed on");
    }
    Imported imported = ReadImported(path, b.holdMs > 0);

    enum class Step { Release, Appear, Exit };
    struct Event {
        ULONGLONG at;
        Step step;
    };
    std::vector<Event> events{{start + static_cast<ULONGLONG>(*lifetime), Step::Exit}};
    if (imported.held) events.push_back({start + static_cast<ULONGLONG>(b.holdMs), Step::Release});
    if (imported.read && b.arrival != RendererBehaviour::Arrival::Never)
        events.push_back({start + static_cast<ULONGLONG>(b.delayMs), Step::Appear});
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return x.at != y.at ? x.at < y.at : x.step > y.step;  // on a tie, leaving comes first
    });

    const std::string model = b.otherCase ? standin::SwapAsciiCase(vx::WideToUtf8(stem)) : vx::WideToUtf8(stem);
    for (const Event& e : events) {
        const ULONGLONG now = ::GetTickCount64();
        if (e.at > now) ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(e.at - now, INFINITE - 1)));
        if (e.step == Step::Exit) break;
        if (e.step == Step::Release) {
            imported.held.reset();
            Say("released the file");
        } else {
            Publish(standin::SceneXml(model, b));
            std::string where;
            if (b.inactive)
                where = " in an inactive model set";
            else if (b.modelLevel != 3)
                where = " at level " + std::to_string(b.modelLevel);
            Say("published model \"" + model + "\"" + where);
        }
    }
    ::DeleteFileW(standin::SceneFile(g_pid).c_str());
    Say("exiting");
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return 2;
    const std::vector<std::wstring> args(argv, argv + argc);
    ::LocalFree(argv);
    if (args.size() <= 1 || args[1] == L"--version") return 0;
    return Run(args);
}
