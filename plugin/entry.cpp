// The plug-in's one export. The host calls it once after loading the module.
#include "base/guard.h"
#include "hostapi/BWPluginAPI.h"
#include "hostapi/plugin_descriptor.h"
#include "log/log.h"
#include "plugin/host_gate.h"
#include "plugin/menu.h"
#include "settings/plugin_settings.h"

#include <windows.h>

namespace {

// The build names the host generation of each module it makes (VANTRIX_HOST_GENERATION,
// from the TargetGeneration setting); everything below is handed it.
constexpr vx::HostGeneration kHostGeneration = vx::HostGeneration::VANTRIX_HOST_GENERATION;

// Registered for both menu entries; constant-initialised, so it exists before
// the host can call anything and outlives every registration.
constinit vx::VStitcherMenu TheMenu{kHostGeneration};

}  // namespace

// A null reserved pointer: FreeLibrary took the last reference, so no worker is
// left (each holds one) and the log file can be closed. Non-null: the process is
// ending and its other threads were stopped wherever they were; touch nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) vx::CloseProcessLog();
    return TRUE;
}

extern "C" __declspec(dllexport) int32_t BwApiPluginInit(void) {
    using namespace vx;
    return Guarded(0, []() -> int32_t {
        OnHostThread();  // the host calls in on its own thread
        // A build for another host generation stays inert: nothing registered, nothing shown.
        if (!IsHostVersionSupported(kHostGeneration)) return 0;
        // A host that loads the plug-in again while its module is still
        // mapped (pinned by a deferred call, or held by a worker) would
        // otherwise carry the last session on.
        BeginSession();
        // The settings record holds the descriptor's identifier; building it
        // here, at the first session, also finds the default textures folder.
        BwApiIdentifierSet(PluginSettings::Instance().GetIdentifier().c_str());
        BwApiPluginNameSet(kPluginDescriptor.name);
        for (const PluginMenuEntry& entry : kPluginDescriptor.menu)
            BwApiMenuFunctionAdd(entry.label, &TheMenu.callback, entry.id);
        BwApiMenuFunctionReloadAdd();
        return 1;
    });
}
