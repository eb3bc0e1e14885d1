#include "settings/renderer_settings_file.h"

#include "base/file_system.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/renderer_versions.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/xml_parse.h"
#include "lookup/installation_info.h"
#include "lookup/renderer_file_names.h"
#include "settings/renderer_settings_xml.h"

#include <windows.h>

#include <cstdio>

namespace vx {

DefaultTexturesOrigin ExplainDefaultTexturesDirIn(const std::wstring& resourceFolder) {
    // An empty folder would make the bare file name resolve against whatever
    // folder the host was started from; that must not choose the default.
    if (resourceFolder.empty()) return {};
    const std::wstring path = AppendPathComponent(resourceFolder, RendererSettingsFileName(kRendererVersion));
    DefaultTexturesOrigin origin{{}, DefaultTexturesSource::Unreadable, WideToUtf8(path)};
    // Opened by its wide name, so that any folder name reads.
    const UniqueFile file(::_wfopen(path.c_str(), L"rb"));
    if (!file) {
        // Only a file that is not there is missing; one held open by another
        // program, or that is a folder, is there but cannot be read.
        if (IsAbsent(path)) origin.source = DefaultTexturesSource::NoSettingsFile;
        return origin;
    }
    // Read up to one byte past the cap: enough to know the file is too long to parse.
    std::string xml;
    char chunk[16 * 1024];
    while (xml.size() <= kMaxXmlBytes) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        xml.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get()) || xml.size() > kMaxXmlBytes) return origin;
    RendererSettingsFolder read = ReadTexturesDirFromRendererSettings(std::move(xml));
    switch (read.problem) {
    case RendererSettingsProblem::None: origin.source = DefaultTexturesSource::SettingsFile; break;
    case RendererSettingsProblem::NoFolder: origin.source = DefaultTexturesSource::NoFolder; break;
    case RendererSettingsProblem::Unreadable: break;
    }
    origin.folder = std::move(read.folder);
    return origin;
}

DefaultTexturesOrigin ExplainDefaultTexturesDir() {
    return Guarded(DefaultTexturesOrigin{}, [] {
        return ExplainDefaultTexturesDirIn(
            InstallationInfo::Instance().GetResourceFolder(kDefaultTexturesVersions).value_or(std::wstring()));
    });
}

}  // namespace vx
