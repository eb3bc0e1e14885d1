#include "plugin/deferred_call.h"

#include "hostapi/deferred_queue.h"
#include "hostapi/message_box.h"
#include "window/page_answer.h"

#include <optional>

namespace vx {

int32_t VStitcherImportErrorHandler::Invoke(BwApiGarment, int32_t, const char* data) {
    const std::optional<DeferredMessage> message = TheDeferredQueue().Take(data ? data : "");
    if (!message) return 1;
    switch (message->kind) {
    case DeferredKind::Notice: ShowNotice(message->text); return 1;
    case DeferredKind::PageAnswer:
        if (settingsWindow) DeliverPageAnswer(*settingsWindow, message->session, message->text);
        return 0;
    }
    return 1;
}

}  // namespace vx
