#include "export/export_claims.h"

#include "base/guard.h"
#include "base/text.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace vx {
namespace {

// The folder as the file system knows it, whatever it was called: its volume
// and its id there. Short names, the long-path prefix and substituted or mapped
// drives all come to the same.
struct FolderIdentity {
    bool extended = false;  // the 128-bit id; else the older 64-bit index
    ULONGLONG volume = 0;
    BYTE id[16] = {};

    bool operator==(const FolderIdentity& o) const {
        return extended == o.extended && volume == o.volume && std::memcmp(id, o.id, sizeof id) == 0;
    }
};

struct Claim {
    std::string filePath;  // as the job was given it
    std::wstring fullPath;
    std::optional<FolderIdentity> folder;
    std::wstring fileName;
    std::string garment;
};

std::mutex& ClaimsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Claim>& Claims() {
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

// The 128-bit id query of Windows 8 and later, declared here since the build
// targets Windows 7, where the query fails and the 64-bit index serves.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct FileIdInformation {
    ULONGLONG volumeSerialNumber;
    BYTE fileId[16];
};

// Opened only to be asked who it is: the right to read its attributes and no
// other, nothing denied to others. Nothing when it cannot be opened or told apart.
std::optional<FolderIdentity> IdentityOf(std::wstring folder) {
    // "C:\" keeps its separator; "C:\Textures\" opens as "C:\Textures".
    if (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') && folder[folder.size() - 2] != L':')
        folder.pop_back();
    const UniqueFileHandle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::nullopt;
    FolderIdentity identity;
    FileIdInformation info{};
    BY_HANDLE_FILE_INFORMATION older{};
    if (::GetFileInformationByHandleEx(handle.get(), kFileIdInfo, &info, sizeof info)) {
        identity.extended = true;
        identity.volume = info.volumeSerialNumber;
        static_assert(sizeof info.fileId == sizeof identity.id);
        std::memcpy(identity.id, info.fileId, sizeof identity.id);
    } else if (::GetFileInformationByHandle(handle.get(), &older)) {
        identity.volume = older.dwVolumeSerialNumber;
        const ULONGLONG index = (static_cast<ULONGLONG>(older.nFileIndexHigh) << 32) | older.nFileIndexLow;
        std::memcpy(identity.id, &index, sizeof index);
    } else {
        return std::nullopt;
    }
    // Some network file systems give every entry id 0: that would make all
    // their folders one, so their folders are told apart by their texts alone.
    static constexpr BYTE kNoId[sizeof identity.id] = {};
    if (std::memcmp(identity.id, kNoId, sizeof kNoId) == 0) return std::nullopt;
    return identity;
}

Claim ClaimFor(const std::string& filePath, const std::string& garment) {
    auto [full, nameAt] = FullPath(filePath);
    Claim claim{filePath, full, std::nullopt, {}, garment};
    if (nameAt != std::wstring::npos && nameAt < full.size()) {
        claim.folder = IdentityOf(full.substr(0, nameAt));
        claim.fileName = full.substr(nameAt);
    }
    return claim;
}

// Names compare as the file system does: without regard to letter case.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// One file in one folder; the texts decide as well, so that a folder that
// cannot be opened (or was replaced since) still meets its own spelling, and
// no two claims ever hold one path text.
bool SameFile(const Claim& a, const Claim& b) {
    if (a.filePath == b.filePath || SameName(a.fullPath, b.fullPath)) return true;
    return a.folder && b.folder && *a.folder == *b.folder && SameName(a.fileName, b.fileName);
}

}  // namespace

ExportClaim ClaimExportFile(const std::string& filePath, const std::string& garment) {
    // Asked outside the lock: the folder may lie on a slow share.
    Claim claim = ClaimFor(filePath, garment);
    std::lock_guard lock(ClaimsLock());
    for (const Claim& c : Claims())
        if (SameFile(c, claim)) return {false, c.garment};
    Claims().push_back(std::move(claim));
    return {true, {}};
}

void ReleaseExportFile(const std::string& filePath) noexcept {
    // Only the lock can throw here, and then nobody could claim anything either.
    Guarded([&] {
        std::lock_guard lock(ClaimsLock());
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
