// The settings window: the HTML page shown by the host and its events.
#pragma once

#include "hostapi/callback_object.h"

#include <cstdint>
#include <string>

namespace vx {

// The status the page's Status view shows, as JSON; given by the layer that
// sees the import jobs.
using StatusAnswer = std::string (*)() noexcept;

// Events of the settings window, on the host's main thread: callback id 0 for
// event kind 4 (send the page the settings), id 1 for kind 2 (the page's reply).
class VStitcherSettings {
public:
    BwApiCallbackBase callback{&CallbackTable<VStitcherSettings, kInvokeFailedResult>::table};
    int32_t windowId = 0;     // the settings window opened last; 0 before the first
    bool windowOpen = false;  // windowId is open as far as the plug-in knows
    // Without it, the page's status request is refused like any reply that is not one.
    StatusAnswer statusAnswer = nullptr;

    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data);
};

// Opens the settings page (settings/settings_window_names.h) in a host window and registers `window` for its events,
// closing the window it opened before, if any. Always 0.
int32_t OpenSettingsWindow(VStitcherSettings& window);

}  // namespace vx
