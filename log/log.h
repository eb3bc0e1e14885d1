// The process-wide trace log: one line per statement in "sceneapi.log" in the
// renderer's resource folder. Use as
//     FILE_LOG(logDEBUG4) << "found " << name << " at " << ptr;
// A statement above the threshold costs one integer comparison: no object is
// made, the message is not evaluated and the file is not touched.
#pragma once

#include "base/guard.h"
#include "log/log_format.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vx {

// "HH:mm:ss.mmm" where mmm counts milliseconds since the process's first time
// stamp, modulo 1000; "Error in NowTime()" when the clock cannot be formatted.
std::string NowTime();

// The output policy of Log: the log file of the process.
class Output2FILE {
public:
    Output2FILE() = delete;
    // The open log file, opening it first if needed; null when it cannot be
    // opened, and then the next call tries again.
    static FILE* File();
    // Writes one finished line and flushes it, or nothing when there is no file.
    static void Write(const std::string& text);
    // Whether a statement has anywhere to go: the file, or the forwarder.
    static bool Ready();
};

// Hands each finished line to `forward` instead of the file, for the rest of
// the process: the live-link helper sends its lines to the plug-in, which
// writes them into its own log in their order. Set once, before any statement.
using LogLineForwarder = void (*)(const std::string& line) noexcept;
void ForwardProcessLog(LogLineForwarder forward) noexcept;

class InstallationSurvey;

// Where the process's log is: the file it has open, or else the one it would
// open now, "sceneapi.log" in the resource folder the survey finds; nothing
// when no installation names one. Opens nothing.
std::optional<std::wstring> ProcessLogPath(InstallationSurvey& survey);

// Closes the process's log file. Only when the module is unloaded by
// FreeLibrary: then no worker is left, as each holds a reference on the module.
void CloseProcessLog() noexcept;

template <typename OutputPolicy>
class Log {
public:
    Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    virtual ~Log();

    // Writes the line prefix and hands out the stream for the message.
    LogStream& Start(LogLevel level, const char* sourceFile, int line);

    static LogLevel& Threshold();
    static const char* LevelName(LogLevel level) { return LogLevelName(level); }

protected:
    LogStream os;
};

template <typename OutputPolicy>
Log<OutputPolicy>::~Log() {
    // A log statement never fails its caller.
    Guarded([this] {
        os << '\n';
        OutputPolicy::Write(os.str());
    });
}

template <typename OutputPolicy>
LogStream& Log<OutputPolicy>::Start(LogLevel level, const char* sourceFile, int line) {
    os << FormatLinePrefix(sourceFile, line, NowTime(), level);
    return os;
}

template <typename OutputPolicy>
LogLevel& Log<OutputPolicy>::Threshold() {
    static LogLevel threshold = logDEBUG4;  // constant-initialised: set from load time on
    return threshold;
}

class FILELog : public Log<Output2FILE> {
public:
    ~FILELog() override = default;
};

}  // namespace vx

// The chain of if/else (no bare if) keeps a following "else" of the caller's bound to the caller's "if".
#define FILE_LOG(level)                         \
    if ((level) > ::vx::FILELog::Threshold()) { \
    } else if (!::vx::Output2FILE::Ready()) {   \
    } else                                      \
        ::vx::FILELog().Start((level), __FILE__, __LINE__)
