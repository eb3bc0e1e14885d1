// The one-line JSON document that asks the host to export the garment.
// Both texts are JSON-escaped (quote, backslash, control characters); the
// include-avatar text is inserted without quotes, so true or false stay literals.
// Pure logic: no Windows here.
#pragma once

#include "hostapi/host_generation.h"

#include <string>
#include <string_view>

namespace vx {

// The request in the variant `generation` reads.
std::string BuildExportRequest(HostGeneration generation, std::string_view path, std::string_view includeAvatar);

}  // namespace vx
