// Who the plug-in is to the host, in one record, as a CLAP plug-in describes
// itself: the identifier it registers and files its deferred requests under,
// the name the host shows, and the entries it adds to the host's plug-in menu
// with the ids the host calls back with. Handed over during BwApiPluginInit
// ([main-thread]): BwApiIdentifierSet, BwApiPluginNameSet, then
// BwApiMenuFunctionAdd(label, callback, id) for each entry in order. The host
// calls the callback's Invoke with the id of the chosen entry, on its main
// thread. Hosts and designers know the plug-in by these texts: they stay as
// they are.
#pragma once

#include <cstdint>

namespace vx {

struct PluginMenuEntry {
    const char* label;
    int32_t id;
};

struct PluginDescriptor {
    const char* identifier;   // reverse-domain, unique to the plug-in
    const char* name;         // the plug-in's name in the host
    PluginMenuEntry menu[2];  // in the order they are added
};

inline constexpr int32_t kRenderMenuId = 0;
inline constexpr int32_t kSettingsMenuId = 1;

inline constexpr PluginDescriptor kPluginDescriptor{
    "com.orvane.vantrix",
    "Vantrix",
    {{"Render to Vantrix", kRenderMenuId}, {"Settings", kSettingsMenuId}},
};

}  // namespace vx
