#include "plugin/host_version.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vx {
namespace {

constexpr float kNoVersion = 8.0f;

// The bounds, to the bit, as the gate has always had them: a host that reports
// 9.1 reads as this same float and is let in.
static_assert(std::bit_cast<uint32_t>(FLT_MIN) == 0x00800000u);
static_assert(std::bit_cast<uint32_t>(9.1f) == 0x4111999Au);
static_assert(std::bit_cast<uint32_t>(FLT_MAX) == 0x7F7FFFFFu);

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// strtof's reading in the "C" locale, independent of the process's locale:
// white space skipped, an optional sign, then as much of a number as there is.
float ReadLeadingFloat(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return std::numeric_limits<float>::quiet_NaN();
    float value = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data() + i) return std::numeric_limits<float>::quiet_NaN();
    return negative ? -value : value;
}

}  // namespace

float HostVersionFromAbout(std::string_view text) {
    const size_t word = text.find("version");
    if (word == std::string_view::npos) return kNoVersion;
    // The value follows the word and its three characters ":" in the host's JSON.
    const size_t start = word + 10;
    if (start > text.size()) return kNoVersion;
    const size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) return kNoVersion;
    // Only one digit after the dot counts: 9.15.3 reads 9.1, 9.09 reads 9.0.
    return ReadLeadingFloat(text.substr(start, dot - start + 2));
}

bool GenerationAccepts(HostGeneration generation, float version) {
    struct Range {
        float lowest, highest;
    };
    const Range range = generation == HostGeneration::V8_0 ? Range{FLT_MIN, 8.0f} : Range{9.1f, FLT_MAX};
    return range.lowest <= version && version <= range.highest;  // NaN fails both
}

}  // namespace vx
