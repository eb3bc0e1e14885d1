// The exported files that running import jobs own. The render command claims
// its file before the export, so that no export writes over a file a job still
// needs; the job releases the claim once it has removed the file.
#pragma once

#include <string>

namespace vx {

// What a claim came to: taken, or refused because a job holds the file already.
struct ExportClaim {
    bool claimed = false;
    std::string holder;  // when refused, the garment of the job that holds the file

    explicit operator bool() const noexcept { return claimed; }
};

// Claims the file for `garment`, unless a job holds it already.
// Held means under this spelling or another: the folder is compared by the
// path it finally resolves to (so a short name, the "\\?\" prefix or another
// drive letter for it is the same folder), the file name without regard to case.
// A folder that cannot be opened is compared by its full path text alone
// (letter case, "/" or "\", ".." parts aside).
ExportClaim ClaimExportFile(const std::string& filePath, const std::string& garment);
// Releases the claim taken with exactly this path text; without one, nothing happens.
void ReleaseExportFile(const std::string& filePath) noexcept;

}  // namespace vx
