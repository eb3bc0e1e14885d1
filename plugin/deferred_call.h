// The plug-in's deferred-call object: what a thread of ours hands to the
// host's thread comes back through it.
#pragma once

#include "hostapi/callback_object.h"
#include "hostapi/host_thread.h"
#include "window/settings_window.h"

#include <cstdint>

namespace vx {

// Called on the host's main thread with the data text of a deferred request.
// An answer to the settings page, made on a thread of the settings window's,
// goes to the window open then (result 0); any other text is a failure a
// worker reported, shown in a notice (result 1). Told apart by the text alone,
// whatever callback id the host passes.
class VStitcherImportErrorHandler {
public:
    BwApiCallbackBase callback{&CallbackTable<VStitcherImportErrorHandler, kInvokeFailedResult>::table};
    // The window page answers go to; without it, every text is a notice.
    const VStitcherSettings* settingsWindow = nullptr;

    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) VX_REQUIRES(TheHostThread);
};

}  // namespace vx
