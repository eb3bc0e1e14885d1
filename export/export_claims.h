// The exported files that running import jobs own. The render command claims
// its file before the export, so that no export writes over a file a job still
// needs; the job releases the claim once it has removed the file.
#pragma once

#include <optional>
#include <string>

namespace vx {

// What a claim came to: taken, or refused because a job holds the file already.
struct ExportClaim {
    bool claimed = false;
    std::string holder;  // when refused, the garment of the job that holds the file

    explicit operator bool() const noexcept { return claimed; }
};

// A folder as the render command finds it, both answers from one opened handle:
// whether anything is there (links followed), and the path it finally resolves to.
struct ExportFolder {
    bool exists = false;
    std::optional<std::wstring> finalPath;  // nothing when it could not be opened or answered nothing
};
ExportFolder ExamineExportFolder(const std::string& folder);

// Claims the file for `garment`, unless a job holds it already.
// Held means under this spelling or another. A file that exists already is
// compared by the path it finally resolves to, so its own short name is the
// same file. One that does not is its folder, compared by the path that
// finally resolves to (so a short name, the "\\?\" prefix or another drive
// letter for it is the same folder), and its name without regard to case.
// A folder that cannot be opened is compared by its full path text alone
// (letter case, "/" or "\", ".." parts aside).
ExportClaim ClaimExportFile(const std::string& filePath, const std::string& garment);
// The same, with the file's folder examined already.
ExportClaim ClaimExportFile(const std::string& filePath, const std::string& garment, const ExportFolder& folder);
// Releases the claim taken with exactly this path text; without one, nothing happens.
void ReleaseExportFile(const std::string& filePath) noexcept;

}  // namespace vx
