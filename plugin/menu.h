// The plug-in's two menu entries.
#pragma once

#include "export/render_command.h"
#include "hostapi/callback_object.h"
#include "hostapi/host_generation.h"
#include "hostapi/menu_ids.h"

#include <cstdint>

namespace vx {

// Registered for both entries; the host calls it on its main thread.
class VStitcherMenu {
public:
    // Made for the host generation the module is built for.
    explicit constexpr VStitcherMenu(HostGeneration generation) : generation(generation) {}

    BwApiCallbackBase callback{&CallbackTable<VStitcherMenu, kInvokeFailedResult>::table};
    const HostGeneration generation;

    // Runs the entry of that id; 1 and nothing done for any other id.
    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data);
};

// The integer the host is given for a render: our outcome's, or the host's own
// export error as it came. The one place a RenderResult becomes an integer.
int32_t HostResult(const RenderResult& result);

}  // namespace vx
