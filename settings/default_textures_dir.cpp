// TEMP-PLACEHOLDER
#include "settings/default_textures_dir.h"
namespace vx {
std::string FindDefaultTexturesDir() { return {}; }
std::string DefaultTexturesDirIn(const std::wstring&) { return {}; }
}
