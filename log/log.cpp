#include "log/log.h"

#include "base/guard.h"
#include "base/path_append.h"
#include "base/renderer_versions.h"
#include "base/unique_handle.h"
#include "log/log_sink.h"
#include "lookup/installation_info.h"

#include <windows.h>

#include <cerrno>

namespace vx {

std::string NowTime() {
    char time[200];
    if (::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "HH':'mm':'ss", time, static_cast<int>(sizeof time)) == 0)
        return "Error in NowTime()";
    static const DWORD firstTick = ::GetTickCount();
    const DWORD elapsed = ::GetTickCount() - firstTick;
    char result[100] = {};
    std::snprintf(result, sizeof result, "%s.%03ld", time, static_cast<long>(elapsed % 1000));
    return result;
}

std::uint64_t FileSize(const std::wstring& path) {
    const UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file.get(), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

LogSink::~LogSink() { Close(); }

void LogSink::Close() {
    if (FILE* f = file_.exchange(nullptr)) std::fclose(f);
}

FILE* LogSink::File() {
    if (FILE* f = file_.load(std::memory_order_acquire)) return f;
    return Guarded(nullptr, [this] {
        std::lock_guard lock(openMutex_);
        FILE* f = file_.load(std::memory_order_relaxed);
        if (!f) {
            f = Open();
            file_.store(f, std::memory_order_release);
        }
        return f;
    });
}

FILE* LogSink::Open() const {
    const std::optional<std::wstring> folder = folder_();
    if (!folder || folder->empty()) return nullptr;
    const std::wstring path = JoinPath(*folder, L"sceneapi.log");
    // "N": not inherited, so no process started meanwhile (a renderer, say)
    // keeps the log open for its whole life.
    const std::wstring mode = std::wstring(LogOpenMode(FileSize(path))) + L"N";
    FILE* f = ::_wfopen(path.c_str(), mode.c_str());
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
    // Its real length: a line may hold a NUL byte (a UTF-16 unit narrowed to
    // its low byte, U+4E00 say), where a "%s" write would end. Only such a
    // line takes fwrite, which is several times slower than fprintf when
    // threads log at once.
    if (line.find('\0') == std::string::npos)
        std::fprintf(f, "%s", line.c_str());
    else
        std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
}

namespace {

LogSink& ProcessLogSink() {
    // Never destroyed: at process exit the other threads were ended wherever
    // they were, perhaps inside a write holding the stream's lock. A dynamic
    // unload closes the file instead (CloseProcessLog).
    static LogSink& sink =
        *new LogSink([] { return InstallationInfo::Instance().GetResourceFolder(kLogFolderVersions); });
    return sink;
}

}  // namespace

FILE* Output2FILE::File() { return ProcessLogSink().File(); }

void CloseProcessLog() noexcept {
    Guarded([] { ProcessLogSink().Close(); });
}

void Output2FILE::Write(const std::string& text) { ProcessLogSink().Write(text); }

}  // namespace vx
