#include "log/log_sink.h"

#include "base/file_system.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/unique_handle.h"
#include "log/log_format.h"
#include "lookup/renderer_file_names.h"

#include <windows.h>

#include <cerrno>

namespace vx {

LogSink::~LogSink() { Close(); }

void LogSink::Close() {
    if (FILE* f = file_.exchange(nullptr)) std::fclose(f);
}

FILE* LogSink::File() {
    if (FILE* f = file_.load(std::memory_order_acquire)) return f;
    return Guarded(nullptr, [this] {
        MutexLock lock(openMutex_);
        FILE* f = file_.load(std::memory_order_relaxed);
        if (!f) {
            f = Open();
            file_.store(f, std::memory_order_release);
        }
        return f;
    });
}

std::optional<std::wstring> LogSink::OpenPath() {
    return Guarded(std::optional<std::wstring>(), [this]() -> std::optional<std::wstring> {
        MutexLock lock(openMutex_);
        if (!file_.load(std::memory_order_relaxed)) return std::nullopt;
        return path_;
    });
}

FILE* LogSink::Open() {
    const std::optional<std::wstring> folder = folder_();
    if (!folder || folder->empty()) return nullptr;
    const std::wstring path = JoinPath(*folder, kTraceLogFileName);
    path_ = path;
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

}  // namespace vx
