// The host's message box: BwApiWndMessageBox(text, type, &answer).
// [main-thread] modal; returns when the user has closed it.
#pragma once

#include <cstdint>

namespace vx {

// `type`: a notice, whose answer means nothing.
inline constexpr int32_t kMessageBoxNotice = 0;
// `type`: a question the user may cancel.
inline constexpr int32_t kMessageBoxQuestion = 1;

// What a question writes to `answer` when the user cancelled; any other answer goes ahead.
inline constexpr int32_t kMessageBoxCancelled = 2;

}  // namespace vx
