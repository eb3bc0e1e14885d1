#include "settings/textures_default.h"

#include "settings/path_append.h"

#include <tinyxml.h>

#include <algorithm>

namespace vx {

std::string TexturesDirFromRendererSettings(const TiXmlDocument& document) {
    // TinyXML keeps what it parsed before an error, so a file cut short while
    // the renderer wrote it could otherwise yield a cut-off folder.
    if (document.Error()) return {};
    const TiXmlElement* root = document.FirstChildElement();
    if (!root) return {};
    const TiXmlNode* folders = root->FirstChild("folders");
    if (!folders) return {};
    bool underResourceRoot = false;
    const TiXmlElement* chosen = folders->FirstChildElement("textures_default");
    if (!chosen) {
        chosen = folders->FirstChildElement("resource_root_folder");
        underResourceRoot = true;
    }
    if (!chosen) return {};
    const TiXmlNode* text = chosen->FirstChild();
    if (!text) return {};

    std::string folder = text->ValueStr();
    if (underResourceRoot) folder = AppendPathComponent(folder, "Textures");
    folder = AppendPathComponent(folder, "VStitcher");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

}  // namespace vx
