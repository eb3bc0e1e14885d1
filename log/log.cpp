#include "log/log.h"

#include "handoff/installation_info.h"
#include "log/log_sink.h"

#include <windows.h>

#include <cerrno>

namespace vx {

std::string NowTime() {
    char time[200];
    if (::GetTimeFormatA(0x400, 0, nullptr, "HH':'mm':'ss", time, static_cast<int>(sizeof time)) == 0)
        return "Error in NowTime()";
    static const DWORD firstTick = ::GetTickCount();
    const DWORD elapsed = ::GetTickCount() - firstTick;
    char result[100] = {};
    std::snprintf(result, sizeof result, "%s.%03ld", time, static_cast<long>(elapsed % 1000));
    return result;
}

std::uint64_t FileSize(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    const BOOL ok = ::GetFileSizeEx(h, &size);
    ::CloseHandle(h);
    return ok ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

LogSink::~LogSink() {
    if (FILE* f = file_.load()) std::fclose(f);
}

FILE* LogSink::File() {
    if (FILE* f = file_.load(std::memory_order_acquire)) return f;
    try {
        std::lock_guard lock(openMutex_);
        FILE* f = file_.load(std::memory_order_relaxed);
        if (!f) {
            f = Open();
            file_.store(f, std::memory_order_release);
        }
        return f;
    } catch (...) {
        return nullptr;
    }
}

FILE* LogSink::Open() const {
    const std::wstring folder = folder_();
    if (folder.empty()) return nullptr;
    const std::wstring path = JoinPath(folder, L"sceneapi.log");
    FILE* f = ::_wfopen(path.c_str(), LogOpenMode(FileSize(path)));
    if (!f) {
        const int error = errno;
        std::fputs("could not open log file:\n", stderr);
        std::fflush(stderr);
        errno = error;
        std::perror("opening log");
    }
    return f;
}

void LogSink::Write(const std::string& line) {
    FILE* f = File();
    if (!f) return;
    std::fprintf(f, "%s", line.c_str());
    std::fflush(f);
}

namespace {

LogSink& ProcessLogSink() {
    // Never destroyed: workers may still log while the module unloads, and
    // the file is to stay open for the life of the process anyway.
    static LogSink& sink =
        *new LogSink([] { return InstallationInfo::Instance().GetResourceFolder(5, 20); });
    return sink;
}

}  // namespace

FILE* Output2FILE::File() { return ProcessLogSink().File(); }

void Output2FILE::Write(const std::string& text) { ProcessLogSink().Write(text); }

}  // namespace vx
