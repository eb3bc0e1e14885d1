#include "export/export_claims.h"

#include "base/file_system.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/text.h"
#include "base/thread_annotations.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace vx {
namespace {

struct Claim {
    std::string filePath;  // as the job was given it
    std::wstring fullPath;
    // The file's final path when it existed, else its folder's final path and
    // its name; nothing when the folder could not be asked.
    std::optional<std::wstring> identity;
    std::string garment;
};

Mutex& ClaimsLock() {
    static Mutex lock;
    return lock;
}

// The render command's claims on the host's thread and the workers' releases meet here.
std::vector<Claim>& Claims() VX_REQUIRES(ClaimsLock()) {
    static std::vector<Claim> claims;
    return claims;
}

// The full path, and where its last element starts (npos without one).
std::pair<std::wstring, size_t> FullPath(const std::string& filePath) {
    const std::wstring path = Utf8ToWide(filePath);
    const DWORD units = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (units == 0) return {path, std::wstring::npos};
    std::wstring full(units, L'\0');
    wchar_t* name = nullptr;
    const DWORD written = ::GetFullPathNameW(path.c_str(), units, full.data(), &name);
    if (written == 0 || written >= units) return {path, std::wstring::npos};
    const size_t nameAt = name ? static_cast<size_t>(name - full.data()) : std::wstring::npos;
    full.resize(written);
    return {full, nameAt};
}

// "C:\" keeps its separator; "C:\Textures\" opens as "C:\Textures".
std::wstring WithoutLastSeparator(std::wstring folder) {
    if (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') && folder[folder.size() - 2] != L':')
        folder.pop_back();
    return folder;
}

ExportFolder Examine(const std::wstring& folder) {
    const UniqueFileHandle handle = OpenToAsk(WithoutLastSeparator(folder));
    if (handle) return {true, FinalPath(handle.get())};
    const DWORD error = ::GetLastError();
    // Not opened for another reason than absence (no right to it, say): asked
    // as the rest of the module asks it.
    const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    return {!absent && Exists(folder), std::nullopt};
}

Claim ClaimFor(const std::string& filePath, const std::string& garment, const std::optional<ExportFolder>& known) {
    auto [full, nameAt] = FullPath(filePath);
    Claim claim{filePath, full, std::nullopt, garment};
    // A file that is there already is itself: under its short name too.
    if (const UniqueFileHandle file = OpenToAsk(Utf8ToWide(filePath))) claim.identity = FinalPath(file.get());
    if (claim.identity || nameAt == std::wstring::npos || nameAt >= full.size()) return claim;
    const std::optional<std::wstring> folder = known ? known->finalPath : Examine(full.substr(0, nameAt)).finalPath;
    if (folder) claim.identity = AppendPathComponent(*folder, full.substr(nameAt));
    return claim;
}

// Names compare as the file system does: without regard to letter case.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// One file; the texts decide as well, so that a folder that cannot be opened
// (or was replaced since) still meets its own spelling, and no two claims
// ever hold one path text.
bool SameFile(const Claim& a, const Claim& b) {
    if (a.filePath == b.filePath || SameName(a.fullPath, b.fullPath)) return true;
    return a.identity && b.identity && SameName(*a.identity, *b.identity);
}

ExportClaim Take(Claim claim) {
    MutexLock lock(ClaimsLock());
    for (const Claim& c : Claims())
        if (SameFile(c, claim)) return {false, c.garment};
    Claims().push_back(std::move(claim));
    return {true, {}};
}

}  // namespace

ExportFolder ExamineExportFolder(const std::string& folder) { return Examine(Utf8ToWide(folder)); }

// The file system is asked outside the lock: the folder may lie on a slow share.
ExportClaim ClaimExportFile(const std::string& filePath, const std::string& garment) {
    return Take(ClaimFor(filePath, garment, std::nullopt));
}

ExportClaim ClaimExportFile(const std::string& filePath, const std::string& garment, const ExportFolder& folder) {
    return Take(ClaimFor(filePath, garment, folder));
}

void ReleaseExportFile(const std::string& filePath) noexcept {
    // Only the lock can throw here, and then nobody could claim anything either.
    Guarded([&] {
        MutexLock lock(ClaimsLock());
        auto& claims = Claims();
        for (auto it = claims.begin(); it != claims.end(); ++it) {
            if (it->filePath == filePath) {
                claims.erase(it);
                return;
            }
        }
    });
}

}  // namespace vx
