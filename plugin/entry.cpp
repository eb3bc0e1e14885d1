// The plug-in's one export. The host calls it once after loading the module.
#include "hostapi/BWPluginAPI.h"
#include "plugin/guard.h"
#include "plugin/host_gate.h"
#include "plugin/module_objects.h"
#include "settings/plugin_settings.h"

extern "C" __declspec(dllexport) int32_t BwApiPluginInit(void) {
    using namespace vx;
    return Guarded(0, []() -> int32_t {
        // A build for another host generation stays inert: nothing registered, nothing shown.
        if (!IsHostVersionSupported()) return 0;
        BwApiIdentifierSet(PluginSettings::Instance().GetIdentifier().c_str());
        BwApiPluginNameSet("Vantrix");
        BwApiMenuFunctionAdd("Render to Vantrix", &TheMenu, 0);
        BwApiMenuFunctionAdd("Settings", &TheMenu, 1);
        BwApiMenuFunctionReloadAdd();
        return 1;
    });
}
