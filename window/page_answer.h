// The settings page's requests that may wait (a modal picker, the shell, a
// slow share) are answered off the host's thread: the host's thread only
// hands them off, to a pool worker, and takes the answer when the host calls
// the deferred-call object back with it.
#pragma once

#include "window/settings_window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// What a request's thread does: the whole answer, its prefix included.
using PageWork = std::function<std::string()>;

// Where the work runs. The pool's workers are shared with the host and its
// other libraries, so work that enters a COM apartment or makes windows (the
// picker, the shell) runs on a thread of the plug-in's own, which the pool
// worker starts, since starting a thread would cost the host's thread ten
// times as much as the hand-off. That thread ends with the work, and its
// apartment and windows with it.
enum class PageWorkThread { PoolWorker, OwnThread };

// Hands `work` to a worker that holds this module until the work has
// returned, and returns at once. The thread that runs the work gives back
// `turn`, taken for the window's session, then hands its answer, marked with
// that session, to the host as a deferred request; the host calls
// `window.deferredCall` back with it on its own thread. When the work throws,
// or its own thread cannot be started, its answer is `failureAnswer`. Without
// a worker (or a deferred-call object) `turn` is given back and
// `failureAnswer` goes to the page here and now.
void AnswerFromOwnThread(VStitcherSettings& window, RequestTurn& turn, PageWork work, std::string failureAnswer,
                         PageWorkThread where) noexcept VX_REQUIRES(TheHostThread);

// A page answer back on the host's thread: sent to the settings window open
// now when that is of the session it was asked in, else dropped.
void DeliverPageAnswer(const VStitcherSettings& window, uint32_t session, std::string_view answer)
    VX_REQUIRES(TheHostThread);

// Sends `text` to the settings window when one is open.
void SendToOpenWindow(const VStitcherSettings& window, std::string_view text) VX_REQUIRES(TheHostThread);

}  // namespace vx
