#include "base/file_system.h"

#include "base/guard.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <atomic>
#include <optional>

namespace vx {
namespace {

unsigned long OwnAttributes(const wchar_t* path) { return ::GetFileAttributesW(path); }

// Opening with no access right still follows a link, and backup semantics
// let the handle be a directory's.
bool FollowedAttributes(const wchar_t* path, unsigned long& attributes) {
    const UniqueFileHandle target(::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!target || !::GetFileInformationByHandle(target.get(), &info)) return false;
    attributes = info.dwFileAttributes;
    return true;
}

constexpr FileAttributeCalls kWindowsCalls{&OwnAttributes, &FollowedAttributes};
std::atomic<const FileAttributeCalls*> TheCalls{&kWindowsCalls};

// The attributes of what the path finally names: a link is followed to its
// target, which must exist. Nothing when that cannot be told.
bool TargetAttributes(const std::wstring& path, DWORD& attributes) noexcept {
    const FileAttributeCalls& calls = *TheCalls.load();
    attributes = calls.own(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    return calls.target(path.c_str(), attributes);
}

}  // namespace

bool IsDirectory(const std::wstring& path) noexcept {
    DWORD attributes = 0;
    return !path.empty() && TargetAttributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) noexcept {
    DWORD attributes = 0;
    return !path.empty() && TargetAttributes(path, attributes);
}

// The path as Windows' calls take it past MAX_PATH: made whole first (the
// prefix turns off the parsing of "/", "." and ".."), then "\\?\" or, for a
// share, "\\?\UNC\". Nothing when it cannot be made whole.
static std::optional<std::wstring> LongPath(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return std::nullopt;
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool RemoveFile(const std::wstring& path) noexcept {
    const std::optional<std::wstring> longPath = Guarded(std::optional<std::wstring>{}, [&] { return LongPath(path); });
    if (!longPath) return false;
    if (::DeleteFileW(longPath->c_str())) return true;
    // Only these say the file is not there; any other failure leaves it in place.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

const FileAttributeCalls* SetFileAttributeCalls(const FileAttributeCalls* calls) { return TheCalls.exchange(calls); }

FileFacts FileFactsOf(const std::wstring& path) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {true, directory, directory ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool IsAbsent(const std::wstring& path) noexcept {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool CanOpenForReading(const std::wstring& path) noexcept {
    const UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

uint64_t FileSize(const std::wstring& path) noexcept {
    const UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file.get(), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

UniqueFileHandle OpenToAsk(const std::wstring& path) noexcept {
    return UniqueFileHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// (Its volume serial and id would serve as well, but asking a volume for its
// serial costs a millisecond under Wine, every render.)
std::optional<std::wstring> FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD units = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (units == 0) return std::nullopt;
        if (units < path.size()) {
            path.resize(units);
            return path;
        }
        path.resize(units);  // too small: `units` is the size it needs, terminator included
    }
    return std::nullopt;
}

}  // namespace vx
