/*
 * Builds the text of a log line in memory: a prefix first, then the message's pieces, appended to
 * one string in the order they are streamed. Numbers and addresses go through std::to_chars, so no
 * locale alters them.
 */
#include "log/log_format.h"

#include <charconv>
#include <cstddef>
#include <iterator>

namespace vx {

const char* LogLevelName(LogLevel level) {
    static const char* const names[] = {"ERROR",  "WARNING", "INFO",   "DEBUG", "DEBUG1",
                                        "DEBUG2", "DEBUG3",  "DEBUG4", "NONE"};
    // A negative level turns into a huge index here, so the single comparison below covers both
    // ends and yields an empty name.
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

std::string FormatPointer(const void* p) {
    const auto value = reinterpret_cast<std::uintptr_t>(p);
    if (value == 0) return "0";
    // Room for the prefix and the 16 digits of a 64-bit address. No terminator is written, so the
    // string is built from the range: 255 gives "0xff".
    char digits[2 + 16] = {'0', 'x'};
    return std::string(digits, std::to_chars(digits + 2, digits + sizeof digits, value, 16).ptr);
}

LogStream& LogStream::operator<<(std::string_view text) {
    text_ += text;
    return *this;
}

LogStream& LogStream::operator<<(const char* text) {
    if (text) text_ += text;
    return *this;
}

LogStream& LogStream::operator<<(bool b) {
    text_ += b ? '1' : '0';
    return *this;
}

LogStream& LogStream::AppendCharacter(char c) {
    text_ += c;
    return *this;
}

LogStream& LogStream::AppendSigned(long long n) {
    // The lowest 64-bit value needs 20 characters, sign included, so the conversion always fits.
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    return *this;
}

LogStream& LogStream::AppendUnsigned(unsigned long long n) {
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    return *this;
}

LogStream& LogStream::AppendPointer(const void* p) {
    text_ += FormatPointer(p);
    return *this;
}

// Exactly 20971520 bytes already gives "w", which empties the file; one byte less appends.
const wchar_t* LogOpenMode(std::uint64_t size) { return size < kLogRestartSize ? L"a" : L"w"; }

}  // namespace vx
