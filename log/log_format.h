// The parts of a log line that need neither the clock nor the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Lower is more severe; a statement is written when its level is at most the threshold.
enum LogLevel : std::int32_t {
    logERROR,
    logWARNING,
    logINFO,
    logDEBUG,
    logDEBUG1,
    logDEBUG2,
    logDEBUG3,
    logDEBUG4,
    logNONE,
};

const char* LogLevelName(LogLevel level);

// The part of a source path after its last "\" or "/".
std::string_view SourceFileName(std::string_view path);

// "file:line - time LEVEL:  ", after which the message follows.
std::string FormatLinePrefix(std::string_view sourceFile, int line, std::string_view time, LogLevel level);

// A log this large or larger is emptied when the process first opens it.
constexpr std::uint64_t kLogRestartSize = 20971520;  // 20 MiB
// The stdio mode for opening a log that currently has `size` bytes.
const wchar_t* LogOpenMode(std::uint64_t size);

}  // namespace vx
