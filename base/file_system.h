// The few questions the plug-in asks of the file system, answered by Windows
// itself. The standard file-system library would do, but its path type brings
// the whole of the runtime's locale machinery into the module with it, most of
// what the module would otherwise weigh.
#pragma once

#include "base/unique_handle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// Whether the path names a directory, following links. Any failure to tell,
// a missing path included, reads as not a directory.
bool IsDirectory(const std::wstring& path) noexcept;

// Whether anything exists at the path, following links. A path whose existence
// cannot be decided (no access to its folder, a malformed path) reads as missing.
bool Exists(const std::wstring& path) noexcept;

// What one attribute query tells of the path, links not followed and no
// handle opened, so that a file another program holds open without sharing
// still counts; nothing for an empty path or one that cannot be asked.
struct FileFacts {
    bool exists = false;
    bool directory = false;
    uint64_t size = 0;  // 0 for a directory
};
FileFacts FileFactsOf(const std::wstring& path) noexcept;

// Whether the path is known not to be there (not found, or a folder on its way
// missing), as opposed to there but not to be read.
bool IsAbsent(const std::wstring& path) noexcept;

// Whether the file can be opened for reading, sharing everything with others.
bool CanOpenForReading(const std::wstring& path) noexcept;

// The size of the file as its open handle tells it, exact for a file another
// program is writing; 0 when it cannot be opened.
uint64_t FileSize(const std::wstring& path) noexcept;

// Opened only to be asked: the right to read its attributes and no other,
// nothing denied to others, links followed, a folder as well as a file.
UniqueFileHandle OpenToAsk(const std::wstring& path) noexcept;

// What the file system knows the opened file or folder as, whatever it was
// called: short names, the long-path prefix, links and substituted or mapped
// drives all come to the same. Nothing when it answers nothing.
std::optional<std::wstring> FinalPath(HANDLE handle);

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
