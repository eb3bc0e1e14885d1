/*
 * Joins and classifies Windows paths purely as text, with one template serving both character
 * widths; the file system is not asked and existing separators stay as they are.
 */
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

std::wstring JoinPath(std::wstring folder, std::wstring name) {
    folder += L'\\';
    folder += name;
    return folder;
}

std::string AppendPathComponent(std::string_view folder, std::string_view name) { return Append(folder, name); }

std::wstring AppendPathComponent(std::wstring_view folder, std::wstring_view name) { return Append(folder, name); }

}  // namespace vx
