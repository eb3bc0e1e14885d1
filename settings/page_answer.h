// The settings page's requests that may wait (a modal picker, the shell, a
// slow share) are answered from a pool worker of their own: the host's
// thread only hands them off, and takes the answer when the host calls the
// deferred-call object back with it.
#pragma once

#include "settings/settings_window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// What a request's thread does: the whole answer, its prefix included.
using PageWork = std::function<std::string()>;

// Hands `work` to a worker that holds this module until the work has
// returned, and returns at once. The worker gives back `turn`, taken for the
// window's session, then hands its answer, marked with that session, to the
// host as a deferred request; the host calls `window.deferredCall` back with it
// on its own thread. When the work throws, its answer is `failureAnswer`.
// Without a worker (or a deferred-call object) `turn` is given back and
// `failureAnswer` goes to the page here and now.
void AnswerFromOwnThread(VStitcherSettings& window, RequestTurn& turn, PageWork work,
                         std::string failureAnswer) noexcept REQUIRES(TheHostThread);

// When `data` is a page answer on its way back (settings/settings_reply.h),
// sends it to the settings window open now when that is of the session it was
// asked in, else drops it, and gives Invoke's result; nothing for any other text.
std::optional<int32_t> DeliverPageAnswer(const VStitcherSettings& window, const char* data) REQUIRES(TheHostThread);

// Sends `text` to the settings window when one is open.
void SendToOpenWindow(const VStitcherSettings& window, std::string_view text) REQUIRES(TheHostThread);

}  // namespace vx
