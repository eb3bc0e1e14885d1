// The host-version gate reads whatever text the host writes as its "about" text.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "plugin/host_version.h"

namespace {

// The runtime's strtof on the characters the gate takes. Where it reads a
// finite decimal number the gate's own reader must give the same float; where
// it reads nothing or is out of range, the gate must refuse in every build.
enum class Kind { Number, Unreadable, Hex };
struct Reading {
    Kind kind;
    float value;
};

Reading ReadAsRuntime(std::string_view text) {
    const size_t word = text.find("version");
    if (word == std::string_view::npos || word + 10 > text.size()) return {Kind::Number, 8.0f};
    const size_t dot = text.find('.', word + 10);
    if (dot == std::string_view::npos) return {Kind::Number, 8.0f};
    const std::string taken(text.substr(word + 10, dot - word - 8));
    // strtof reads hexadecimal floats; the gate's reader does not (it reads the leading 0).
    if (taken.find_first_of("xX") != std::string::npos) return {Kind::Hex, 0};
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(taken.c_str(), &end);
    if (end == taken.c_str() || errno != 0 || !std::isfinite(value)) return {Kind::Unreadable, 0};
    return {Kind::Number, value};
}

bool InRange(float v, float lowest, float highest) { return lowest <= v && v <= highest; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const float version = vx::HostVersionFromAbout(text);
    const bool accepts8 = vx::GenerationAccepts(vx::HostGeneration::V8_0, version);
    const bool accepts2019 = vx::GenerationAccepts(vx::HostGeneration::V2019_1, version);

    VX_FUZZ_CHECK(accepts8 == InRange(version, FLT_MIN, 8.0f));
    VX_FUZZ_CHECK(accepts2019 == InRange(version, 9.1f, FLT_MAX));
    VX_FUZZ_CHECK(!(accepts8 && accepts2019));

    const Reading runtime = ReadAsRuntime(text);
    if (runtime.kind == Kind::Number) VX_FUZZ_CHECK(version == runtime.value);
    if (runtime.kind == Kind::Unreadable) VX_FUZZ_CHECK(!accepts8 && !accepts2019);
    return 0;
}
