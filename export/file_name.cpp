#include "export/file_name.h"

#include "base/utf8_scan.h"

#include <array>
#include <cctype>

namespace vx {
namespace {

bool Forbidden(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' ||
           c == '*';
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Windows maps "CON", "con.txt" and "CON .fbx" alike to the device.
bool IsDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (auto d : plain)
        if (IEquals(stem, d)) return true;
    if (stem.size() < 4 || !(IEquals(stem.substr(0, 3), "COM") || IEquals(stem.substr(0, 3), "LPT"))) return false;
    const std::string_view digit = stem.substr(3);
    // Windows counts the superscripts one, two and three (U+00B9, U+00B2, U+00B3) as digits here too.
    static constexpr std::array<std::string_view, 3> superscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    for (auto s : superscripts)
        if (digit == s) return true;
    return false;
}

}  // namespace

std::string CleanFileName(std::string_view name) {
    // Valid UTF-8 leaves only ASCII bytes below 0x80, so the forbidden ones are single bytes.
    std::string out = ValidUtf8(name, '_');
    for (char& c : out)
        if (Forbidden(static_cast<unsigned char>(c))) c = '_';
    if (out.empty() || IsDeviceName(out)) out.insert(out.begin(), '_');
    return out;
}

}  // namespace vx
