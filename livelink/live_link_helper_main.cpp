// The live-link helper: a process of the plug-in's own in which the
// renderer's live-link library is loaded and called, so that a library that
// crashes or never returns takes only this process along, never the host.
//
// Started by the plug-in as  "<its folder>\VantrixLiveLink.exe" --pipes <in> <out>
// with only those two pipe ends inherited. It reads a hello (the semaphore it
// counts its frames on), then answers one query at a time until its input
// closes. Every trace line the loader writes goes back to the plug-in as a
// frame of its own, as it is written, so the plug-in's log keeps them in order
// even when a later call crashes.
//
// Exit codes: 0 when the plug-in closed its end, 2 for a command line or a
// message it cannot take, and for a crash the exception's own code.
#include "base/guard.h"
#include "livelink/live_link_helper_names.h"
#include "livelink/live_link_lock.h"
#include "livelink/live_link_pipe.h"
#include "livelink/scene_query.h"
#include "log/log.h"

#include <shellapi.h>
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <optional>

namespace {

constexpr int kEndOfInput = 0;
constexpr int kCannotTake = 2;
// What an abort or a std::terminate ends the process with: the C runtime's own code.
constexpr UINT kAborted = 3;

HANDLE TheOutput = nullptr;
HANDLE TheFrames = nullptr;

// Ends the process at once, whatever error mode it inherited: no error
// dialog, debugger or report window holds it open, and the plug-in sees how it ended.
LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* exception) {
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndAborted(int) { ::TerminateProcess(::GetCurrentProcess(), kAborted); }

void StayEndable() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(&EndWithExceptionCode);
    std::signal(SIGABRT, &EndAborted);
    std::set_terminate([] { ::TerminateProcess(::GetCurrentProcess(), kAborted); });
}

// Counted before it is written, so that the plug-in waits for a frame only
// once one is on its way; if the plug-in has gone, so does the helper.
void Send(const std::string& frame) {
    ::ReleaseSemaphore(TheFrames, 1, nullptr);
    if (!vx::WriteWhole(TheOutput, frame)) ::ExitProcess(kEndOfInput);
}

void ForwardLine(const std::string& line) noexcept {
    vx::Guarded([&] { Send(vx::EncodeLogLine(line)); });
}

std::optional<HANDLE> HandleArgument(const wchar_t* text) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (end == text || *end != L'\0' || value == 0) return std::nullopt;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

int Serve(HANDLE input) {
    vx::FrameReader frames(input);
    const std::optional<vx::WireFrame> hello = frames.Next(vx::kMaxPluginFrameBytes);
    if (!hello) return kEndOfInput;
    const std::optional<uint64_t> counter =
        hello->kind == vx::WireKind::Hello ? vx::DecodeHello(hello->body) : std::nullopt;
    if (!counter || *counter == 0) return kCannotTake;
    TheFrames = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(*counter));
    vx::ForwardProcessLog(&ForwardLine);

    for (;;) {
        const std::optional<vx::WireFrame> frame = frames.Next(vx::kMaxPluginFrameBytes);
        if (!frame) return kEndOfInput;
        const std::optional<vx::WireQuery> query =
            frame->kind == vx::WireKind::Query ? vx::DecodeQuery(frame->body) : std::nullopt;
        if (!query) return kCannotTake;
        std::optional<std::string> reply;
        {
            const vx::LiveLinkHold hold;
            reply = vx::AskForScene(query->low, query->high, query->pid);
        }
        // The library may have put a filter of its own in place of ours.
        ::SetUnhandledExceptionFilter(&EndWithExceptionCode);
        Send(vx::EncodeAnswer(reply));
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    StayEndable();
    return vx::Guarded(kCannotTake, [] {
        int count = 0;
        wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        if (!args) return kCannotTake;
        std::optional<HANDLE> input, output;
        if (count == 4 && std::wcscmp(args[1], vx::kLiveLinkHelperPipesSwitch) == 0) {
            input = HandleArgument(args[2]);
            output = HandleArgument(args[3]);
        }
        ::LocalFree(args);
        if (!input || !output) return kCannotTake;
        TheOutput = *output;
        return Serve(*input);
    });
}
