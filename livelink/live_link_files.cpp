#include "livelink/live_link_files.h"

#include "base/path_append.h"
#include "lookup/renderer_file_names.h"

namespace vx {

std::wstring LiveLinkBaseName(int rendererMajorVersion) {
    return rendererMajorVersion >= kLiveLinkBaseNameVersion ? kLiveLinkBaseName : kLegacyLiveLinkBaseName;
}

std::vector<std::wstring> LiveLinkLibraryPaths(const std::wstring& binFolder, int rendererMajorVersion) {
    const std::wstring stem = JoinPath(binFolder, LiveLinkBaseName(rendererMajorVersion));
    std::vector<std::wstring> paths;
    for (const wchar_t* suffix : kLiveLinkSuffixes) paths.push_back(stem + suffix);
    return paths;
}

}  // namespace vx
