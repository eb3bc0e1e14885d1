// The ids under which the plug-in adds its entries to the host's plug-in menu,
// BwApiMenuFunctionAdd(label, callback, id) ([main-thread], during
// BwApiPluginInit). The host calls the callback's Invoke with the id of the
// chosen entry, on its main thread.
#pragma once

#include <cstdint>

namespace vx {

inline constexpr int32_t kRenderMenuId = 0;    // "Render to Vantrix"
inline constexpr int32_t kSettingsMenuId = 1;  // "Settings"

}  // namespace vx
