// Joining one path component to a folder the way Windows path-append does it,
// on text, so that a UTF-8 or UTF-16 path goes through unchanged. Pure logic.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// A "\" goes between the two unless the folder is empty, a bare drive ("D:")
// or already ends in "\" or "/".
std::string AppendPathComponent(std::string_view folder, std::string_view name);
std::wstring AppendPathComponent(std::wstring_view folder, std::wstring_view name);

// Whether a folder text names one place whatever the process's current folder
// and drive are: a drive and a root (C:\... or C:/...) or a UNC path
// (\\server\share...). tex, ".", D: and \Tex are all relative.
bool IsAbsoluteFolder(std::string_view folder);

// Whether a folder text names, as written, one folder that files can be
// written into: absolute (as above), not in the \\.\ or \\?\ namespaces,
// no component a device name (CON, NUL, COM1, LPT1.txt, ...), and no component
// ending in a blank or a dot. Windows drops those from the last component of a
// path but keeps them inside one, so "C:\Tex " looks like C:\Tex while
// "C:\Tex \Dress.fbx" does not exist.
bool IsPlainFolder(std::string_view folder);

// folder + "\" + name; the backslash goes in even when folder ends with one.
std::wstring JoinPath(std::wstring folder, std::wstring name);

}  // namespace vx
