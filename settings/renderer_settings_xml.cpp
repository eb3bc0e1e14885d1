#include "settings/renderer_settings_xml.h"

#include "base/path_append.h"
#include "base/xml_parse.h"

#include <algorithm>

namespace vx {

RendererSettingsFolder ReadTexturesDirFromRendererSettings(std::string xml) {
    pugi::xml_document document;
    const bool whole = ParseXmlInPlace(xml, document);
    const pugi::xml_node folders = document.document_element().child("folders");
    bool underResourceRoot = false;
    pugi::xml_node chosen = folders.child("textures_default");
    if (!chosen) {
        chosen = folders.child("resource_root_folder");
        underResourceRoot = true;
    }
    // What a broken file would have named after its break is not known.
    if (!chosen) return {{}, whole ? RendererSettingsProblem::NoFolder : RendererSettingsProblem::Unreadable};
    // What parsed before an error is read, but never a folder text that the
    // error, or the end of a file cut short while the renderer wrote it, may
    // have cut off.
    if (!whole && !EndedBeforeParseStopped(chosen)) return {{}, RendererSettingsProblem::Unreadable};
    // Its text, and nothing else: an element in its place names no folder.
    const pugi::xml_node text = chosen.first_child();
    if (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata)
        return {{}, RendererSettingsProblem::NoFolder};

    std::string folder = text.value();
    if (underResourceRoot) folder = AppendPathComponent(folder, "Textures");
    folder = AppendPathComponent(folder, "VStitcher");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return {std::move(folder), RendererSettingsProblem::None};
}

}  // namespace vx
