#include "export/export_claims.h"

#include "base/text.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace vx {
namespace {

struct Claim {
    std::string filePath;  // as the job was given it
    std::wstring fullPath;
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

std::wstring FullPath(const std::string& filePath) {
    const std::wstring path = Utf8ToWide(filePath);
    const DWORD units = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (units == 0) return path;
    std::wstring full(units, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), units, full.data(), nullptr);
    if (written == 0 || written >= units) return path;
    full.resize(written);
    return full;
}

// File names compare as the file system does: without regard to letter case.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::optional<std::string> ClaimExportFile(const std::string& filePath, const std::string& garment) {
    const std::wstring full = FullPath(filePath);
    std::lock_guard lock(ClaimsLock());
    for (const Claim& c : Claims())
        if (SameFile(c.fullPath, full)) return c.garment;
    Claims().push_back({filePath, full, garment});
    return std::nullopt;
}

void ReleaseExportFile(const std::string& filePath) noexcept {
    try {
        std::lock_guard lock(ClaimsLock());
        auto& claims = Claims();
        for (auto it = claims.begin(); it != claims.end(); ++it) {
            if (it->filePath == filePath) {
                claims.erase(it);
                return;
            }
        }
    } catch (...) {
        // Only the lock can throw here, and then nobody could claim anything either.
    }
}

}  // namespace vx
