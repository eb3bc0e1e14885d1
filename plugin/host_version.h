// Reading the host's version from its "about" text and deciding whether this
// host generation accepts it. Pure logic: no Windows here.
#pragma once

#include "hostapi/host_generation.h"

#include <string_view>

namespace vx {

// The version number the gate reads: 8.0 when the text names no version,
// NaN when the characters found there do not make a number in float range.
float HostVersionFromAbout(std::string_view aboutText);

// Whether `generation` accepts the version.
bool GenerationAccepts(HostGeneration generation, float version);

}  // namespace vx
