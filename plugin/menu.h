// The plug-in's two menu entries and the objects they reach. Those objects
// live from load to unload of the module: the host keeps plain pointers to the
// callback objects, so they must outlive every registration. The menu itself,
// made for the module's host generation, lives in entry.cpp.
#pragma once

#include "export/render_command.h"
#include "hostapi/callback_object.h"
#include "hostapi/host_generation.h"
#include "hostapi/host_thread.h"
#include "hostapi/plugin_descriptor.h"
#include "plugin/deferred_call.h"
#include "window/settings_window.h"

#include <cstdint>
#include <string>

namespace vx {

// Registered for both entries; the host calls it on its main thread.
class VStitcherMenu {
public:
    // Made for the host generation the module is built for.
    explicit constexpr VStitcherMenu(HostGeneration generation) : generation(generation) {}

    BwApiCallbackBase callback{&CallbackTable<VStitcherMenu, kInvokeFailedResult>::table};
    const HostGeneration generation;

    // Runs the entry of that id; 1 and nothing done for any other id.
    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) VX_REQUIRES(TheHostThread);
};

extern VStitcherImportErrorHandler TheImportErrorHandler;
extern std::string CurrentGarmentName VX_GUARDED_BY(TheHostThread);  // the garment exported last
extern VStitcherSettings TheSettingsWindow;

// Each BwApiPluginInit the host-version gate lets through begins a session: the
// windows of earlier ones are not ours any more, the recent renders start
// empty, and the default textures folder is found afresh, as at a first load.
// The module may have stayed loaded all the while (hostapi/deferred_request.h).
void BeginSession() VX_REQUIRES(TheHostThread);

// The integer the host is given for a render: our outcome's, or the host's own
// export error as it came. The one place a RenderResult becomes an integer.
int32_t HostResult(const RenderResult& result);

}  // namespace vx
