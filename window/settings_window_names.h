// The settings window as the host shows it: the page it loads (settings.html,
// shipped beside the DLL), its title, its options and where it opens; and the
// title of the folder picker its Browse… opens. Designers know the window by
// these; they stay as they are.
#pragma once

#include "hostapi/BWPluginAPI.h"

namespace vx {

inline constexpr const char* kSettingsPageUrl = "/settings.html";
inline constexpr const char* kSettingsWindowTitle = "Vantrix Settings";
// The host's window options (JSON): a window of one size, neither maximised nor minimised.
inline constexpr const char* kSettingsWindowOptions =
    R"({"allow_resize": false,"enable_maximize": false,"enable_minimize": false})";
// x, y, width, height.
inline constexpr BwApiWndRect kSettingsWindowRect{660, 80, 500, 200};

inline constexpr const wchar_t* kFolderPickerTitle = L"Textures folder";

}  // namespace vx
