// The renderer's settings file as XML: the textures folder it names.
// Pure logic: the file itself is read by renderer_settings_file.cpp.
#pragma once

#include <string>

namespace vx {

// The first element (any name) > "folders" > "textures_default", else
// "resource_root_folder" joined with "Textures"; then joined with "VStitcher",
// with "/" as the only separator. Empty text when an element or its text is
// missing, when the text is over the parse cap, or when a parse error may have
// cut the chosen element short.
std::string TexturesDirFromRendererSettings(std::string xml);

}  // namespace vx
