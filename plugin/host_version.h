// Reading the host's version from its "about" text and deciding whether this
// build's host generation accepts it. Pure logic: no Windows here.
#pragma once

#include <string_view>

namespace vx {

// The version number the gate reads: 8.0 when the text names no version,
// NaN when the characters found there do not make a number in float range.
float HostVersionFromAbout(std::string_view aboutText);

// Whether `generation` ("8_0" or "2019_1"; anything else counts as "2019_1") accepts the version.
bool GenerationAccepts(std::string_view generation, float version);

}  // namespace vx
