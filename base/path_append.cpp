#include "base/path_append.h"

namespace vx {
namespace {

template <typename Char>
bool IsBareDrive(std::basic_string_view<Char> folder) {
    if (folder.size() != 2 || folder[1] != Char(':')) return false;
    const Char c = folder[0];
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

template <typename Char>
std::basic_string<Char> Append(std::basic_string_view<Char> folder, std::basic_string_view<Char> name) {
    std::basic_string<Char> out(folder);
    // The empty test must come before back(), which needs a character. "C:\Tex" and "a" give
    // "C:\Tex\a", while "D:" and "a" give "D:a", still relative to that drive's current folder.
    const bool separated =
        folder.empty() || IsBareDrive(folder) || folder.back() == Char('\\') || folder.back() == Char('/');
    if (!separated) out += Char('\\');
    out += name;
    return out;
}

template <typename Char>
bool IsSeparator(Char c) {
    return c == Char('\\') || c == Char('/');
}

}  // namespace

bool IsAbsoluteFolder(std::string_view folder) {
    // The size test comes first because folder[2] is read; "D:Tex" fails here, its third character
    // being no separator.
    if (folder.size() >= 3 && IsBareDrive(folder.substr(0, 2)) && IsSeparator(folder[2])) return true;
    // Two separators and then a server name; \\ alone or \\\ names no server.
    return folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) && !IsSeparator(folder[2]);
}

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// Windows reads a component as a device when what comes before its first dot
// or colon, less trailing blanks, is a device's name: "nul", "NUL .txt" and
// "com1.log" are all devices.
bool IsDeviceName(std::string_view component) {
    std::string_view base = component.substr(0, component.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (SameAsciiText(base, device)) return true;
    if (base.size() < 4) return false;
    const std::string_view kind = base.substr(0, 3);
    if (!SameAsciiText(kind, "COM") && !SameAsciiText(kind, "LPT")) return false;
    const std::string_view number = base.substr(3);
    // A digit, or a superscript one, two or three in UTF-8.
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool EndsInBlankOrDot(std::string_view component) {
    if (component == "." || component == "..") return false;
    return !component.empty() && (component.back() == ' ' || component.back() == '.');
}

}  // namespace

bool IsPlainFolder(std::string_view folder) {
    if (!IsAbsoluteFolder(folder)) return false;
    // \\.\ and \\?\ (either slash) are namespaces, not a server called "." or "?".
    if (IsSeparator(folder[0]) && (folder[2] == '.' || folder[2] == '?') &&
        (folder.size() == 3 || IsSeparator(folder[3])))
        return false;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = start;
        while (end < folder.size() && !IsSeparator(folder[end])) ++end;
        const std::string_view component = folder.substr(start, end - start);
        if (IsDeviceName(component) || EndsInBlankOrDot(component)) return false;
        start = end + 1;
    }
    return true;
}

std::wstring JoinPath(std::wstring folder, std::wstring name) {
    folder += L'\\';
    folder += name;
    return folder;
}

std::string AppendPathComponent(std::string_view folder, std::string_view name) { return Append(folder, name); }

std::wstring AppendPathComponent(std::wstring_view folder, std::wstring_view name) { return Append(folder, name); }

}  // namespace vx
