// The active installation's folder path comes from the registry as UTF-16
// units; the bytes are read as such units (little-endian pairs), whatever the
// width of wchar_t on the machine that fuzzes.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "lookup/version_text.h"

namespace {

// wcstol in the C locale on a 32-bit long, written out plainly.
int ReferenceLeadingInteger(std::wstring_view text) {
    size_t i = text.find_first_not_of(L" \t\n\v\f\r");
    if (i == std::wstring_view::npos) return 0;
    int sign = 1;
    if (text[i] == L'+' || text[i] == L'-') sign = text[i++] == L'-' ? -1 : 1;
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(value * 10 + (text[i] - L'0'), 1LL << 40);
    value *= sign;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The version follows the last letter of "Vantrix", up to the last separator.
int ReferenceVersion(std::wstring_view path) {
    const auto last = [&](auto matches) {
        for (size_t i = path.size(); i-- > 0;)
            if (matches(path[i])) return i;
        return std::wstring_view::npos;
    };
    const size_t letter =
        last([](wchar_t c) { return std::wstring_view(L"Vantrix").find(c) != std::wstring_view::npos; });
    if (letter == std::wstring_view::npos) return -1;
    size_t separator = last([](wchar_t c) { return c == L'/'; });
    if (separator == std::wstring_view::npos) separator = last([](wchar_t c) { return c == L'\\'; });
    if (separator == std::wstring_view::npos || separator == letter + 1) return -1;
    const size_t end = separator > letter ? separator : path.size();
    return ReferenceLeadingInteger(path.substr(letter + 1, end - letter - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring path;
    for (size_t i = 0; i + 1 < size; i += 2) path.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));

    const int version = vx::VersionFromActivePath(path);
    VX_FUZZ_CHECK(version == ReferenceVersion(path));
    VX_FUZZ_CHECK(vx::LeadingInteger(path) == ReferenceLeadingInteger(path));
    // The version key's name is built from the number and read back the same way.
    const std::wstring decimal = vx::FormatDecimal(version);
    VX_FUZZ_CHECK(vx::LeadingInteger(decimal) == version);
    VX_FUZZ_CHECK(decimal.size() == 1 || (decimal[0] != L'0' && decimal.substr(0, 2) != L"-0"));
    return 0;
}
