#pragma once

#include "hostapi/host_generation.h"
#include "hostapi/host_thread.h"

namespace vx {

// Whether the running host belongs to `generation`, the one this module is built for.
// Uses only the host's string functions and BwApiHostApplicationGet.
bool IsHostVersionSupported(HostGeneration generation) VX_REQUIRES(TheHostThread);

}  // namespace vx
