#pragma once

#include <string_view>

namespace vx {

// The host generation this build is made for ("2019_1" or "8_0"); set by the build.
extern const std::string_view TargetGeneration;

}  // namespace vx
