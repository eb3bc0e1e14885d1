#include "lookup/version_text.h"

#include "lookup/renderer_registry_names.h"

#include <climits>
#include <cstdint>

namespace vx {

namespace {

// The characters wcstol skips before a number in the C locale.
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

int VersionFromActivePath(std::wstring_view path) {
    // Any letter of the product name, not the word: the number follows the
    // last such letter ("...\Vantrix 9\" -> " 9").
    const size_t p = path.find_last_of(kActivePathProductName);
    if (p == std::wstring_view::npos) return -1;
    const size_t start = p + 1;
    size_t s = path.rfind(L'/');
    if (s == std::wstring_view::npos) s = path.rfind(L'\\');
    if (s == std::wstring_view::npos || s == start) return -1;
    const std::wstring_view piece = s > start ? path.substr(start, s - start) : path.substr(start);
    return LeadingInteger(piece);
}

int LeadingInteger(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // wcstol saturates at the limits of a 32-bit long.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > limit) value = limit;
    }
    return static_cast<int>(negative ? -value : value);
}

std::wstring FormatDecimal(int n) { return std::to_wstring(n); }

}  // namespace vx
