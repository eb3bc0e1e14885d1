// The parts of a log line that need neither the clock nor the file.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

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

// "0x" and the address in lower-case hexadecimal, or "0" for null: the form a
// standard stream gives a pointer, which the log's lines have always had.
std::string FormatPointer(const void* p);

// What a stream writes as a character, as a decimal number, or as an address.
template <typename T>
concept LogCharacter = std::same_as<T, char> || std::same_as<T, signed char> || std::same_as<T, unsigned char>;
template <typename T>
concept LogSigned = std::signed_integral<T> && !LogCharacter<T>;
template <typename T>
concept LogUnsigned = std::unsigned_integral<T> && !LogCharacter<T> && !std::same_as<T, bool>;
template <typename T>
concept LogPointee = !LogCharacter<std::remove_const_t<T>> && !std::is_volatile_v<T>;

// The message of one log line, built as a standard output stream would build
// it (texts as they stand, integers in decimal, pointers in hexadecimal)
// without dragging a stream and its locale into the module.
class LogStream {
public:
    LogStream& operator<<(std::string_view text);
    LogStream& operator<<(const char* text);  // null writes nothing
    LogStream& operator<<(bool b);            // 1 or 0
    template <LogCharacter T>
    LogStream& operator<<(T c) {
        return AppendCharacter(static_cast<char>(c));
    }
    template <LogSigned T>
    LogStream& operator<<(T n) {
        return AppendSigned(n);
    }
    template <LogUnsigned T>
    LogStream& operator<<(T n) {
        return AppendUnsigned(n);
    }
    template <LogPointee T>
    LogStream& operator<<(T* p) {
        return AppendPointer(p);
    }

    const std::string& str() const { return text_; }

private:
    LogStream& AppendCharacter(char c);
    LogStream& AppendSigned(long long n);
    LogStream& AppendUnsigned(unsigned long long n);
    LogStream& AppendPointer(const void* p);

    std::string text_;
};

// A log this large or larger is emptied when the process first opens it.
constexpr std::uint64_t kLogRestartSize = 20971520;  // 20 MiB
// The stdio mode for opening a log that currently has `size` bytes.
const wchar_t* LogOpenMode(std::uint64_t size);

}  // namespace vx
