#include "log/log_format.h"

#include <cstddef>
#include <iterator>

namespace vx {

const char* LogLevelName(LogLevel level) {
    static const char* const names[] = {"ERROR",  "WARNING", "INFO",   "DEBUG", "DEBUG1",
                                        "DEBUG2", "DEBUG3",  "DEBUG4", "NONE"};
    const auto index = static_cast<std::size_t>(level);
    return index < std::size(names) ? names[index] : "";
}

std::string_view SourceFileName(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FormatLinePrefix(std::string_view sourceFile, int line, std::string_view time, LogLevel level) {
    std::string prefix(SourceFileName(sourceFile));
    prefix += ':';
    prefix += std::to_string(line);
    prefix += " - ";
    prefix += time;
    prefix += ' ';
    prefix += LogLevelName(level);
    prefix += ":  ";
    return prefix;
}

const wchar_t* LogOpenMode(std::uint64_t size) { return size < kLogRestartSize ? L"a" : L"w"; }

}  // namespace vx
