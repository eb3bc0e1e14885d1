// The one-line JSON document that asks the host to export the garment.
// Both texts are JSON-escaped (quote, backslash, control characters); the
// include-avatar text is inserted without quotes, so true or false stay literals.
// Pure logic: no Windows here.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The variant chosen by the build's host generation.
std::string BuildExportRequest(std::string path, std::string includeAvatar);
// "8_0" selects that generation's variant; anything else the "2019_1" one.
std::string BuildExportRequestFor(std::string_view generation, std::string_view path, std::string_view includeAvatar);

}  // namespace vx
