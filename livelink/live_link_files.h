// The files the live-link loader tries, for the loader and the Status view.
// Pure logic.
#pragma once

#include <string>
#include <vector>

namespace vx {

// The first major version of the renderer whose live-link library takes kLiveLinkBaseName.
inline constexpr int kLiveLinkBaseNameVersion = 6;

// kLiveLinkBaseName ("orvvantrixlive6_") from kLiveLinkBaseNameVersion on,
// kLegacyLiveLinkBaseName ("orvvantrixlive") below (lookup/renderer_file_names.h).
std::wstring LiveLinkBaseName(int rendererMajorVersion);
// The files the loader tries, in its order, for an installation of that
// version with that binary folder: the first that loads is the library.
std::vector<std::wstring> LiveLinkLibraryPaths(const std::wstring& binFolder, int rendererMajorVersion);

}  // namespace vx
