#include "settings/page_answer.h"

#include "base/detached_thread.h"
#include "base/guard.h"
#include "hostapi/deferred_request.h"
#include "hostapi/html_window.h"
#include "settings/plugin_settings.h"
#include "settings/settings_reply.h"

#include <utility>

namespace vx {

void SendToOpenWindow(const VStitcherSettings& window, std::string_view text) {
    // A page saved, cancelled or replaced meanwhile: the window open now, if any, reads it.
    if (!window.windowOpen) return;
    const std::string message(text);
    BwApiWndHTMLMessageSend(window.windowId, message.c_str());
}

void AnswerFromOwnThread(VStitcherSettings& window, std::atomic<bool>& busy, PageWork work,
                         std::string failureAnswer) noexcept {
    const bool started =
        window.deferredCall && Guarded(false, [&] {
            // In place before the thread exists, so that its answer finds the object.
            BwApiUpdateSessionFunctionSet_v2(window.deferredCall);
            return StartDetachedThread([identifier = PluginSettings::Instance().GetIdentifier(), work = std::move(work),
                                        failure = failureAnswer, &busy]() noexcept {
                const std::string answer = Guarded(failure, [&] { return work(); });
                // The next request of this kind may start its thread now; its answer comes after this one.
                busy = false;
                // The one host function a thread of ours may call. A host that has
                // unloaded the plug-in meanwhile drops the request.
                BwApiUpdateSessionFunctionRequest_v2(identifier.c_str(), kDeferredPageAnswer, answer.c_str());
            });
        });
    if (started) return;
    busy = false;
    Guarded([&] { SendToOpenWindow(window, failureAnswer); });
}

std::optional<int32_t> DeliverPageAnswer(const VStitcherSettings& window, const char* data) {
    if (!data || !IsPageAnswer(data)) return std::nullopt;
    SendToOpenWindow(window, data);
    return 0;
}

}  // namespace vx
