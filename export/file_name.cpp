#include "export/file_name.h"

#include <array>
#include <cctype>

namespace vx {
namespace {

bool Forbidden(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
           c == '?' || c == '*';
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned min;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) n = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    unsigned cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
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
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
        return IEquals(stem.substr(0, 3), "COM") || IEquals(stem.substr(0, 3), "LPT");
    return false;
}

}  // namespace

std::string CleanFileName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 1);
    for (size_t i = 0; i < name.size();) {
        const size_t n = Utf8SequenceLength(name, i);
        if (n == 0) {
            out += '_';
            ++i;
        } else if (n == 1) {
            out += Forbidden(static_cast<unsigned char>(name[i])) ? '_' : name[i];
            ++i;
        } else {
            out.append(name.substr(i, n));
            i += n;
        }
    }
    if (out.empty() || IsDeviceName(out)) out.insert(out.begin(), '_');
    return out;
}

}  // namespace vx
