// The renderer's settings file as XML: the textures folder it names.
// Pure logic: the file itself is read by renderer_settings_file.cpp.
#pragma once

#include <string>

namespace vx {

// The first element (any name) > "folders" > "textures_default", else
// "resource_root_folder" joined with "Textures"; then joined with "VStitcher",
// with "/" as the only separator. Or why there is none: the text could not be
// read as XML (over the cap, or cut short or broken before a folder was
// certainly read: a parse error may have cut the chosen element short), or it
// names no folder (neither element, or the chosen one holds no text).
enum class RendererSettingsProblem { None, Unreadable, NoFolder };
struct RendererSettingsFolder {
    std::string folder;  // empty unless the problem is None
    RendererSettingsProblem problem = RendererSettingsProblem::None;
};
RendererSettingsFolder ReadTexturesDirFromRendererSettings(std::string xml);

}  // namespace vx
