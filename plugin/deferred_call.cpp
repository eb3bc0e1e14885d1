#include "plugin/deferred_call.h"

#include "hostapi/message_box.h"
#include "window/page_answer.h"

#include <optional>

namespace vx {

int32_t VStitcherImportErrorHandler::Invoke(BwApiGarment, int32_t, const char* data) {
    if (settingsWindow)
        if (const std::optional<int32_t> delivered = DeliverPageAnswer(*settingsWindow, data)) return *delivered;
    ShowNotice(data ? data : "");
    return 1;
}

}  // namespace vx
