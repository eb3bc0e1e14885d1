// The deferred-call object of a test of the settings window: hands the
// answers its threads make to the window, as the plug-in's own object does,
// and counts any other text.
#pragma once

#include "hostapi/callback_object.h"
#include "window/page_answer.h"
#include "window/settings_window.h"

#include <string>
#include <vector>

namespace vxtest {

struct PageAnswers {
    BwApiCallbackBase callback{&vx::CallbackTable<PageAnswers, vx::kInvokeFailedResult>::table};
    vx::VStitcherSettings* window = nullptr;
    std::vector<std::string> others;  // texts that were no page answer

    int32_t Invoke(BwApiGarment, int32_t, const char* data) VX_REQUIRES(vx::TheHostThread) {
        if (const auto delivered = vx::DeliverPageAnswer(*window, data)) return *delivered;
        others.emplace_back(data ? data : "");
        return 1;
    }
};

}  // namespace vxtest
