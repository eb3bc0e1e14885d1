// The exported files that running import jobs own. The render command claims
// its file before the export, so that no export writes over a file a job still
// needs; the job releases the claim once it has removed the file.
#pragma once

#include <optional>
#include <string>

namespace vx {

// Claims the file for `garment`: nothing when the claim is taken, else the
// garment of the job that holds the file already, and then nothing is claimed.
// Held means under this spelling or another: the folder is compared by its
// identity on its volume (so a short name, the "\\?\" prefix or another drive
// letter for it is the same folder), the file name without regard to case.
// A folder that cannot be opened is compared by its full path text alone
// (letter case, "/" or "\", ".." parts aside).
std::optional<std::string> ClaimExportFile(const std::string& filePath, const std::string& garment);
// Releases the claim taken with exactly this path text; without one, nothing happens.
void ReleaseExportFile(const std::string& filePath) noexcept;

}  // namespace vx
