// UTF-8 is the plug-in's one narrow encoding. These are the only places where
// it meets UTF-16, which is what Windows takes: registry, file paths, processes.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Malformed UTF-8 becomes U+FFFD rather than failing.
std::wstring Utf8ToWide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace vx
