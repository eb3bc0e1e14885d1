// In a file of its own: a module that never builds a std::filesystem::path
// then links none of its machinery (see base/file_system.h).
#include "base/utf8_path.h"

#include "base/text.h"

namespace vx {

std::filesystem::path Utf8Path(std::string_view utf8) { return std::filesystem::path(Utf8ToWide(utf8)); }

std::string PathToUtf8(const std::filesystem::path& path) { return WideToUtf8(path.native()); }

}  // namespace vx
