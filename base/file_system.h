// The few questions the plug-in asks of the file system, answered by Windows
// itself. The standard file-system library would do, but its path type brings
// the whole of the runtime's locale machinery into the module with it, most of
// what the module would otherwise weigh.
#pragma once

#include <string>

namespace vx {

// Whether the path names a directory, following links. Any failure to tell,
// a missing path included, reads as not a directory.
bool IsDirectory(const std::wstring& path) noexcept;

// Whether anything exists at the path, following links. A path whose existence
// cannot be decided (no access to its folder, a malformed path) reads as missing.
bool Exists(const std::wstring& path) noexcept;

// Removes the file at the path. True when it is gone afterwards, also when it
// was never there; false when it stays (held open, no right, a directory).
bool RemoveFile(const std::wstring& path) noexcept;

// The two calls IsDirectory and Exists rest on: a path's own attributes
// (GetFileAttributesW: INVALID_FILE_ATTRIBUTES when it cannot tell), and for
// a link, the attributes of what it finally names (false when that cannot be
// told). Windows' own, unless a test puts in a table of its own to stand for
// links, which Wine does not make; the table must outlive its use. Returns
// the table it replaces.
struct FileAttributeCalls {
    unsigned long (*own)(const wchar_t* path);
    bool (*target)(const wchar_t* path, unsigned long& attributes);
};
const FileAttributeCalls* SetFileAttributeCalls(const FileAttributeCalls* calls);

}  // namespace vx
