/*
 * Both public overloads run one template, so narrow and wide paths join alike.
 */
#include "settings/path_append.h"

namespace vx {
namespace {

template <typename Char>
bool IsBareDrive(std::basic_string_view<Char> folder) {
    if (folder.size() != 2 || folder[1] != Char(':')) return false;
    const Char c = folder[0];
    // Compared by range, so no locale decides what a letter is.
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

template <typename Char>
std::basic_string<Char> Append(std::basic_string_view<Char> folder, std::basic_string_view<Char> name) {
    std::basic_string<Char> out(folder);
    // The empty test must come before back(), which is undefined on an empty view. D: plus a gives
    // D:a, relative to that drive's current folder.
    const bool separated = folder.empty() || IsBareDrive(folder) || folder.back() == Char('\\') ||
                           folder.back() == Char('/');
    if (!separated) out += Char('\\');
    out += name;
    return out;
}

}  // namespace

std::string AppendPathComponent(std::string_view folder, std::string_view name) { return Append(folder, name); }

std::wstring AppendPathComponent(std::wstring_view folder, std::wstring_view name) { return Append(folder, name); }

}  // namespace vx
