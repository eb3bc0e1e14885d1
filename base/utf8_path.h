// std::filesystem paths from and to UTF-8, for the tests, the stand-ins and the
// demo. The plug-in itself builds none (see base/file_system.h), and so no
// unit of it includes <filesystem> through base/text.h.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// A path from UTF-8 text. Never build std::filesystem::path from a narrow
// string: the library would read it in a code page, not as UTF-8.
std::filesystem::path Utf8Path(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace vx
