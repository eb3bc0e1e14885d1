// The log file behind Output2FILE, as a class so that tests can give it a
// folder of their own. The process has one, on the renderer's resource folder.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace vx {

class LogSink {
public:
    // Asked for the log's folder at every attempt to open; empty means none.
    using FolderProvider = std::function<std::wstring()>;

    explicit LogSink(FolderProvider folder) : folder_(std::move(folder)) {}
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    // The open file, opening "sceneapi.log" in the folder first if needed. Once
    // open it stays open; after a failure the next call tries again.
    FILE* File();
    // One formatted write of the whole line, then a flush.
    void Write(const std::string& line);

private:
    FILE* Open() const;

    FolderProvider folder_;
    std::atomic<FILE*> file_{nullptr};
    std::mutex openMutex_;  // two first statements at once must open the file once
};

}  // namespace vx
