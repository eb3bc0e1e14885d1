// Reading the renderer's textures folder from its parsed settings document.
// Pure logic: the file itself is opened by default_textures_dir.cpp.
#pragma once

#include <string>

class TiXmlDocument;

namespace vx {

// The first element (any name) > "folders" > "textures_default", else
// "resource_root_folder" joined with "Textures"; then joined with "VStitcher",
// with "/" as the only separator. Empty text when an element or its text is
// missing, or when the document did not parse.
std::string TexturesDirFromRendererSettings(const TiXmlDocument& document);

}  // namespace vx
