#include "settings/default_textures_dir.h"

#include "handoff/installation_info.h"
#include "settings/path_append.h"
#include "settings/textures_default.h"

#include <tinyxml.h>

#include <cstdio>
#include <memory>

namespace vx {
namespace {

constexpr int kRendererVersion = 9;  // names the renderer's settings file, as it names the settings key

struct FileCloser {
    void operator()(FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

std::string DefaultTexturesDirIn(const std::wstring& resourceFolder) {
    // An empty folder would make the bare file name resolve against whatever
    // folder the host was started from; that must not choose the default.
    if (resourceFolder.empty()) return {};
    const std::wstring path =
        AppendPathComponent(resourceFolder, L"VX") + std::to_wstring(kRendererVersion) + L"Settings.xml";
    // TinyXML's own file opening takes a narrow path in the ANSI code page and
    // would misread any other folder name; it gets the opened file instead.
    const std::unique_ptr<FILE, FileCloser> file(::_wfopen(path.c_str(), L"rb"));
    if (!file) return {};
    TiXmlDocument document;
    document.LoadFile(file.get());
    return TexturesDirFromRendererSettings(document);
}

std::string FindDefaultTexturesDir() {
    try {
        return DefaultTexturesDirIn(InstallationInfo::Instance().GetResourceFolder(6, 20));
    } catch (...) {
        return {};
    }
}

}  // namespace vx
