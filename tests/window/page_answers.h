// The deferred-call object of a test of the settings window: takes the
// messages its threads queue, hands the page answers to the window, as the
// plug-in's own object does, and keeps the texts of any others.
#pragma once

#include "hostapi/callback_object.h"
#include "hostapi/deferred_queue.h"
#include "window/page_answer.h"
#include "window/settings_window.h"

#include <optional>
#include <string>
#include <vector>

namespace vxtest {

struct PageAnswers {
    BwApiCallbackBase callback{&vx::CallbackTable<PageAnswers, vx::kInvokeFailedResult>::table};
    vx::VStitcherSettings* window = nullptr;
    std::vector<std::string> others;  // notices' texts, and keys of no message

    int32_t Invoke(BwApiGarment, int32_t, const char* data) VX_REQUIRES(vx::TheHostThread) {
        const std::optional<vx::DeferredMessage> message = vx::TheDeferredQueue().Take(data ? data : "");
        if (message && message->kind == vx::DeferredKind::PageAnswer) {
            vx::DeliverPageAnswer(*window, message->session, message->text);
            return 0;
        }
        others.emplace_back(message ? message->text : "no message: " + std::string(data ? data : ""));
        return 1;
    }
};

}  // namespace vxtest
