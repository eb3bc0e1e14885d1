// Finding the installed renderer in the registry. Stateless: every call
// searches afresh and closes every key it opened before returning, so it is
// safe from any thread and sees an installer's changes at the next call.
#pragma once

#include "base/renderer_versions.h"

#include <optional>
#include <string>

namespace vx {

// The binary folder of the installation chosen, and its major version, which
// is known even when its BinFolder value cannot be read or is relative.
struct InstalledBinFolder {
    int version = 0;
    std::optional<std::wstring> folder;
};

class InstallationInfo {
public:
    static InstallationInfo& Instance();

    // Each returns the value of the best installation with a major version in
    // `versions` (both ends included), or nothing when none is found, or its
    // value is unreadable, empty or relative. An installation whose BinName or
    // ResourceFolder is relative does not count as one.
    std::optional<std::wstring> GetBinName(RendererVersionRange versions) const;
    // Nothing when no installation is found.
    std::optional<InstalledBinFolder> GetBinFolder(RendererVersionRange versions) const;
    std::optional<std::wstring> GetResourceFolder(RendererVersionRange versions) const;
};

}  // namespace vx
