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

}  // namespace vx
