// Where the plug-in keeps its two settings in the current user's registry: its
// key, below the renderer generation's version key, and the two values.
// Central presets write them by these names, and the install note names them;
// they stay as they are.
#pragma once

#include "base/registry_root.h"
#include "base/renderer_versions.h"

#include <string>

namespace vx {

// Below the version key of kRendererVersion.
inline constexpr const wchar_t* kSettingsSubkey = L"Plugins\\VStitcher";
// "true" or "false": whether the avatar is exported with the garment.
inline constexpr const wchar_t* kIncludeAvatarValue = L"IncludeAvatar";
// The folder the export goes to.
inline constexpr const wchar_t* kTexturesDirValue = L"TexturesDir";

// The key's path below HKEY_CURRENT_USER: "SOFTWARE\Orvane\Vantrix 9\Plugins\VStitcher".
inline std::wstring SettingsKeyPath() {
    std::wstring path = VersionKeyPath(kRendererVersion);
    path += L'\\';
    path += kSettingsSubkey;
    return path;
}

}  // namespace vx
