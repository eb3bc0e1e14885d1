// The renderer's own settings file, read from its resource folder: the
// textures folder used when the user stored none.
#pragma once

#include <string>

namespace vx {

// UTF-8 folder with "/" as its only separator, or empty text.
std::string FindDefaultTexturesDir();
// The same, for a given resource folder (empty: nothing is loaded).
std::string DefaultTexturesDirIn(const std::wstring& resourceFolder);

}  // namespace vx
