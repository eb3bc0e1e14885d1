#pragma once

namespace vx {

// Whether the running host belongs to the generation this build targets.
// Uses only the host's string functions and BwApiHostApplicationGet.
bool IsHostVersionSupported();

}  // namespace vx
