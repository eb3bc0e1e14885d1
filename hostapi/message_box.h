// The host's message box: BwApiWndMessageBox(text, type, &answer).
// [main-thread] modal; returns when the user has closed it.
#pragma once

#include "hostapi/BWPluginAPI.h"

#include <cstdint>
#include <string>

namespace vx {

// `type`: a notice, whose answer means nothing.
inline constexpr int32_t kMessageBoxNotice = 0;
// `type`: a question the user may cancel.
inline constexpr int32_t kMessageBoxQuestion = 1;

// What a question writes to `answer` when the user cancelled; any other answer goes ahead.
inline constexpr int32_t kMessageBoxCancelled = 2;

// Shows `text` as a notice; returns when the user has closed it.
inline void ShowNotice(const char* text) BWPLUGINAPI_MAIN_THREAD {
    int32_t answer = 0;
    BwApiWndMessageBox(text, kMessageBoxNotice, &answer);
}
inline void ShowNotice(const std::string& text) BWPLUGINAPI_MAIN_THREAD { ShowNotice(text.c_str()); }

}  // namespace vx
