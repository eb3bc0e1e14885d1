#include "settings/renderer_settings_file.h"

#include "base/guard.h"
#include "base/path_append.h"
#include "base/renderer_versions.h"
#include "base/unique_handle.h"
#include "base/xml_parse.h"
#include "lookup/installation_info.h"
#include "lookup/renderer_file_names.h"
#include "settings/renderer_settings_xml.h"

#include <cstdio>

namespace vx {

std::string DefaultTexturesDirIn(const std::wstring& resourceFolder) {
    // An empty folder would make the bare file name resolve against whatever
    // folder the host was started from; that must not choose the default.
    if (resourceFolder.empty()) return {};
    const std::wstring path = AppendPathComponent(resourceFolder, RendererSettingsFileName(kRendererVersion));
    // Opened by its wide name, so that any folder name reads.
    const UniqueFile file(::_wfopen(path.c_str(), L"rb"));
    if (!file) return {};
    // Read up to one byte past the cap: enough to know the file is too long to parse.
    std::string xml;
    char chunk[16 * 1024];
    while (xml.size() <= kMaxXmlBytes) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        xml.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get()) || xml.size() > kMaxXmlBytes) return {};
    return TexturesDirFromRendererSettings(std::move(xml));
}

std::string FindDefaultTexturesDir() {
    return Guarded(std::string(), [] {
        return DefaultTexturesDirIn(
            InstallationInfo::Instance().GetResourceFolder(kDefaultTexturesVersions).value_or(std::wstring()));
    });
}

}  // namespace vx
