// The settings window: the HTML page shown by the host and its events.
#pragma once

#include "hostapi/callback_object.h"
#include "hostapi/host_thread.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

// Whether a thread of one kind runs for the settings window's requests, and
// for which session: one left over from an earlier session neither holds up a
// request of the new one nor, when it ends, clears the new one's turn.
class RequestTurn {
public:
    // On the host's thread: takes the turn for `session`; false when a thread
    // of that session has it already.
    bool Take(uint32_t session) noexcept;
    // The thread's, once its answer is made: gives the turn back, unless a
    // later session has taken it meanwhile.
    void Give(uint32_t session) noexcept;
    // Whether a thread of any session still has it.
    explicit operator bool() const noexcept { return holder_.load() != 0; }

private:
    std::atomic<uint64_t> holder_{0};  // its session + 1; 0: nobody's
};

// The rows of the page's requests (window/page_requests.h).
inline constexpr size_t kPageRequestCount = 3;

// Events of the settings window, on the host's main thread: callback id 0 for
// event kind 4 (send the page the settings), id 1 for kind 2 (the page's reply),
// each plus twice the session the window was opened in.
// The page's requests that may wait (the folder picker, the status, the shell)
// are answered from threads of their own; their answers come back to the
// host's thread through the deferred-call object and go to the window open then,
// when it is of the session they were asked in.
class VStitcherSettings {
public:
    BwApiCallbackBase callback{&CallbackTable<VStitcherSettings, kInvokeFailedResult>::table};
    // Which BwApiPluginInit of this module the window state belongs to: a host
    // that loads the plug-in again while the module is still mapped finds the
    // last one's state here.
    uint32_t session VX_GUARDED_BY(TheHostThread) = 0;
    int32_t windowId VX_GUARDED_BY(TheHostThread) = 0;     // the settings window opened last; 0 before the first
    bool windowOpen VX_GUARDED_BY(TheHostThread) = false;  // windowId is open as far as the plug-in knows
    // The object the host calls back with deferred requests; it hands page
    // answers to DeliverPageAnswer. Without it, no request is answered off the host's thread.
    BwApiCallbackBase* deferredCall = nullptr;

    // One thread of each page request at a time in a session, a turn for each
    // row of window/page_requests.h, taken on the host's thread when it is
    // started and given back by the thread once its answer is made.
    std::array<RequestTurn, kPageRequestCount> turns;

    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) VX_REQUIRES(TheHostThread);
};

// Each BwApiPluginInit that registers the plug-in starts a session: the
// windows of earlier ones are no longer the plug-in's. Their answers still to come are dropped, their events
// change nothing, and none of them is closed by the next Settings.
void BeginSettingsSession(VStitcherSettings& window) VX_REQUIRES(TheHostThread);

// Opens the settings page (window/settings_window_names.h) in a host window and registers `window` for its events,
// closing the window it opened before, if any. Always 0.
int32_t OpenSettingsWindow(VStitcherSettings& window) VX_REQUIRES(TheHostThread);

}  // namespace vx
