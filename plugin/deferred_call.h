// The plug-in's deferred-call object: what a thread of ours hands to the
// host's thread (hostapi/deferred_request.h) comes back through it.
#pragma once

#include "hostapi/callback_object.h"
#include "hostapi/host_thread.h"
#include "window/settings_window.h"

#include <cstdint>

namespace vx {

// Called on the host's main thread with the data text of a deferred request,
// whatever callback id the host passes: the text is the key of a message in
// the module's deferred queue, taken from it here. A notice is shown (result
// 1); a page answer goes to the settings window open then, when that is of
// the session it was asked in (result 0). A key the queue does not know (of
// another module instance, dropped, delivered already, or made up) changes
// nothing (result 1).
class VStitcherImportErrorHandler {
public:
    BwApiCallbackBase callback{&CallbackTable<VStitcherImportErrorHandler, kInvokeFailedResult>::table};
    // The window page answers go to; without it, they are dropped.
    const VStitcherSettings* settingsWindow = nullptr;

    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) VX_REQUIRES(TheHostThread);
};

}  // namespace vx
