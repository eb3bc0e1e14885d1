#include "handoff/installation_info.h"

#include "handoff/active_path.h"
#include "plugin/module_objects.h"
#include "win/unique_handle.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace vx {

namespace {

// The installer names each version key after the product and its major version.
const std::wstring VersionKeyPrefix = L"Vantrix ";

constexpr DWORD kValidateCapacity = 2048;  // bytes, terminator included
constexpr DWORD kResultCapacity = 520;     // MAX_PATH UTF-16 units

// An open version key and the major version it stands for.
struct Candidate {
    UniqueHKey key;
    int version = 0;
};

UniqueHKey OpenKey(HKEY hive, const std::wstring& path) {
    UniqueHKey key;
    if (::RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) key.release();
    return key;
}

// The value as UTF-16 text up to its first NUL, whatever type the registry
// reports, unexpanded. A value larger than `capacity` bytes is unreadable.
bool ReadText(HKEY key, const wchar_t* name, DWORD capacity, std::wstring& text) {
    std::wstring buffer(capacity / sizeof(wchar_t), L'\0');
    DWORD bytes = capacity;
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    buffer.resize(bytes / sizeof(wchar_t));
    text.assign(buffer.c_str());
    return true;
}

bool CanOpenForReading(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

bool IsDirectory(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::wstring VersionKeyPath(int version) { return MakerRegistryRoot + VersionKeyPrefix + FormatDecimal(version); }

// Opens the key when its executable can be opened and its resource folder is a folder.
UniqueHKey ValidateVersionKey(HKEY hive, const std::wstring& keyPath) {
    UniqueHKey key = OpenKey(hive, keyPath);
    if (!key) return key;
    std::wstring binName, resourceFolder;
    const bool binOk = ReadText(key.get(), L"BinName", kValidateCapacity, binName) && CanOpenForReading(binName);
    const bool resourceOk =
        ReadText(key.get(), L"ResourceFolder", kValidateCapacity, resourceFolder) && IsDirectory(resourceFolder);
    if (!binOk || !resourceOk) key.reset();
    return key;
}

// A value of the maker key; the key is closed again before returning.
bool ReadMakerValue(HKEY hive, const wchar_t* name, std::wstring& text) {
    const UniqueHKey maker = OpenKey(hive, MakerRegistryRoot);
    return maker && ReadText(maker.get(), name, kValidateCapacity, text);
}

LSTATUS CandidateFromActivePath(HKEY hive, Candidate& out) {
    std::wstring activePath;
    if (!ReadMakerValue(hive, L"VantrixActivePath", activePath)) return ERROR_NOT_FOUND;
    const int version = VersionFromActivePath(activePath);
    UniqueHKey key = ValidateVersionKey(hive, VersionKeyPath(version));
    if (!key) return ERROR_NOT_FOUND;
    out = {std::move(key), version};
    return ERROR_SUCCESS;
}

LSTATUS CandidateFromVersionValue(HKEY hive, Candidate& out) {
    std::wstring name;
    if (!ReadMakerValue(hive, L"VantrixVersion", name)) return ERROR_NOT_FOUND;
    UniqueHKey key = ValidateVersionKey(hive, MakerRegistryRoot + name);
    if (!key) return ERROR_NOT_FOUND;
    const size_t space = name.find(L' ');
    const int version = LeadingInteger(space == std::wstring::npos ? std::wstring_view(name)
                                                                   : std::wstring_view(name).substr(space + 1));
    if (version <= 0) return ERROR_NOT_FOUND;
    out = {std::move(key), version};
    return ERROR_SUCCESS;
}

LSTATUS CandidateFromScan(HKEY hive, int minVersion, int maxVersion, Candidate& out) {
    // Only a presence test: a hive without the maker key has no versions to scan.
    const UniqueHKey maker = OpenKey(hive, MakerRegistryRoot);
    if (!maker) return ERROR_NOT_FOUND;
    // Counting down in 64 bits keeps minVersion == INT_MIN from looping forever.
    for (long long v = maxVersion; v >= minVersion; --v) {
        const int version = static_cast<int>(v);
        if (UniqueHKey key = ValidateVersionKey(hive, VersionKeyPath(version))) {
            out = {std::move(key), version};
            return ERROR_SUCCESS;
        }
    }
    return ERROR_NOT_FOUND;
}

// The active installation, else the one the version value names, as long as
// it lies in the range; only then the newest valid one in the range.
LSTATUS FindInHive(HKEY hive, int minVersion, int maxVersion, Candidate& out) {
    const auto inRange = [&](const Candidate& c) { return minVersion <= c.version && c.version <= maxVersion; };
    Candidate active, named, scanned;
    const bool activeFound = CandidateFromActivePath(hive, active) == ERROR_SUCCESS;
    const bool namedFound = CandidateFromVersionValue(hive, named) == ERROR_SUCCESS;
    const bool scanFound = CandidateFromScan(hive, minVersion, maxVersion, scanned) == ERROR_SUCCESS;
    if (activeFound && inRange(active))
        out = std::move(active);
    else if (namedFound && inRange(named))
        out = std::move(named);
    else if (scanFound)
        out = std::move(scanned);
    else
        return ERROR_NOT_FOUND;
    return ERROR_SUCCESS;
}

// The higher version wins across hives; on a tie the current user's.
LSTATUS FindInstallationKey(int minVersion, int maxVersion, Candidate& out) {
    Candidate best;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        Candidate found;
        if (FindInHive(hive, minVersion, maxVersion, found) == ERROR_SUCCESS && found.version > best.version)
            best = std::move(found);
    }
    if (!best.key) return ERROR_NOT_FOUND;
    out = std::move(best);
    return ERROR_SUCCESS;
}

std::wstring ReadFromInstallation(const wchar_t* valueName, int minVersion, int maxVersion, int* version) {
    Candidate found;
    if (FindInstallationKey(minVersion, maxVersion, found) != ERROR_SUCCESS) return {};
    if (version) *version = found.version;
    std::wstring text;
    if (!ReadText(found.key.get(), valueName, kResultCapacity, text)) return {};
    return text;
}

}  // namespace

InstallationInfo& InstallationInfo::Instance() {
    static InstallationInfo instance;
    return instance;
}

std::wstring InstallationInfo::GetBinName(int minVersion, int maxVersion) const {
    return ReadFromInstallation(L"BinName", minVersion, maxVersion, nullptr);
}

std::wstring InstallationInfo::GetBinFolder(int& version, int minVersion, int maxVersion) const {
    return ReadFromInstallation(L"BinFolder", minVersion, maxVersion, &version);
}

std::wstring InstallationInfo::GetResourceFolder(int minVersion, int maxVersion) const {
    return ReadFromInstallation(L"ResourceFolder", minVersion, maxVersion, nullptr);
}

}  // namespace vx
