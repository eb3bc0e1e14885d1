// The settings window: the HTML page shown by the host and its events.
#pragma once

#include "hostapi/callback_object.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vx {

// The status the page's Status view shows, as JSON; given by the layer that
// sees the import jobs.
using StatusAnswer = std::string (*)() noexcept;

// Events of the settings window, on the host's main thread: callback id 0 for
// event kind 4 (send the page the settings), id 1 for kind 2 (the page's reply).
// The page's requests that may wait (the folder picker, the status, the shell)
// are answered from threads of their own; their answers come back to the
// host's thread through the deferred-call object and go to the window open then.
class VStitcherSettings {
public:
    BwApiCallbackBase callback{&CallbackTable<VStitcherSettings, kInvokeFailedResult>::table};
    int32_t windowId = 0;     // [main-thread] the settings window opened last; 0 before the first
    bool windowOpen = false;  // [main-thread] windowId is open as far as the plug-in knows
    // Without it, the page's status request is refused like any reply that is not one.
    StatusAnswer statusAnswer = nullptr;
    // The object the host calls back with deferred requests; it hands page
    // answers to DeliverPageAnswer. Without it, no request is answered off the host's thread.
    BwApiCallbackBase* deferredCall = nullptr;

    // One thread of each kind at a time, set on the host's thread when it is
    // started and cleared by the thread once its answer is made.
    std::atomic<bool> pickerShown{false};
    std::atomic<bool> statusAsked{false};
    std::atomic<bool> logFolderAsked{false};

    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data);
};

// Opens the settings page (settings/settings_window_names.h) in a host window and registers `window` for its events,
// closing the window it opened before, if any. Always 0.
int32_t OpenSettingsWindow(VStitcherSettings& window);

}  // namespace vx
