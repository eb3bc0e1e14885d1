// The exported files that running import jobs own. The render command claims
// its file before the export, so that no export writes over a file a job still
// needs; the job releases the claim once it has removed the file.
#pragma once

#include <optional>
#include <string>

namespace vx {

// Claims the file for `garment`: nothing when the claim is taken, else the
// garment of the job that holds the file already (under this spelling or
// another: letter case, "/" or "\", ".." parts), and then nothing is claimed.
std::optional<std::string> ClaimExportFile(const std::string& filePath, const std::string& garment);
// Releases the claim taken with exactly this path text; without one, nothing happens.
void ReleaseExportFile(const std::string& filePath) noexcept;

}  // namespace vx
