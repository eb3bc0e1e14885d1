// Events of the host's HTML window, for BwApiWndHTMLEventRegister(window, kind, callback, id).
// [main-thread] registering; the host then calls the callback's Invoke with that id
// on its main thread, once per event.
#pragma once

#include <cstdint>

namespace vx {

// The page is ready for its data: answer with BwApiWndHTMLMessageSend. No data text.
inline constexpr int32_t kHtmlEventPageReady = 4;
// The page sent a message: the data text is the message.
inline constexpr int32_t kHtmlEventPageMessage = 2;

}  // namespace vx
