// The log file behind Output2FILE, as a class so that tests can give it a
// folder of their own. The process has one, on the renderer's resource folder.
#pragma once

#include "base/thread_annotations.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace vx {

class LogSink {
public:
    // Asked for the log's folder at every attempt to open; nothing, or an empty text, means none.
    using FolderProvider = std::function<std::optional<std::wstring>()>;

    explicit LogSink(FolderProvider folder) : folder_(std::move(folder)) {}
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    // The open file, opening kTraceLogFileName ("sceneapi.log") in the folder first if needed. Once
    // open it stays open; after a failure the next call tries again.
    FILE* File() VX_EXCLUDES(openMutex_);
    // One write of the whole line, at its full length, then a flush.
    void Write(const std::string& line) VX_EXCLUDES(openMutex_);
    // Closes the file; the next statement would open it afresh. Only for when
    // no statement can run any more.
    void Close();
    // The path of the file while it is open.
    std::optional<std::wstring> OpenPath() VX_EXCLUDES(openMutex_);

private:
    FILE* Open() VX_REQUIRES(openMutex_);

    FolderProvider folder_;
    std::atomic<FILE*> file_{nullptr};
    Mutex openMutex_;                              // two first statements at once must open the file once
    std::wstring path_ VX_GUARDED_BY(openMutex_);  // of the file last opened
};

}  // namespace vx
