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

}  // namespace vx
