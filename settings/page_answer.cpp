#include "settings/page_answer.h"

#include "base/detached_thread.h"
#include "base/guard.h"
#include "hostapi/deferred_request.h"
#include "hostapi/html_window.h"
#include "settings/plugin_settings.h"
#include "settings/settings_reply.h"

#include <memory>
#include <utility>

namespace vx {

void SendToOpenWindow(const VStitcherSettings& window, std::string_view text) {
    // A page saved, cancelled or replaced meanwhile: the window open now, if any, reads it.
    if (!window.windowOpen) return;
    const std::string message(text);
    BwApiWndHTMLMessageSend(window.windowId, message.c_str());
}

namespace {

// A request's work and where its answer goes, from the thread that runs it.
struct Answering {
    std::string identifier;  // the plug-in's, for the deferred request
    PageWork work;
    std::string failure;
    std::atomic<bool>* busy;

    void Run() const noexcept {
        Give(Guarded(failure, [&] { return work(); }));
    }
    void Give(const std::string& answer) const noexcept {
        // The next request of this kind may start its thread now; its answer comes after this one.
        *busy = false;
        // The one host function a thread of ours may call. A host that has
        // unloaded the plug-in meanwhile drops the request.
        BwApiUpdateSessionFunctionRequest_v2(identifier.c_str(), kDeferredPageAnswer, answer.c_str());
    }
};

bool Start(std::shared_ptr<const Answering> answering, PageWorkThread where) {
    if (where == PageWorkThread::PoolWorker) return StartDetachedThread([answering] { answering->Run(); });
    return StartDetachedThread([answering] {
        if (!StartOwnThread([answering] { answering->Run(); })) answering->Give(answering->failure);
    });
}

}  // namespace

void AnswerFromOwnThread(VStitcherSettings& window, std::atomic<bool>& busy, PageWork work, std::string failureAnswer,
                         PageWorkThread where) noexcept {
    const bool started =
        window.deferredCall && Guarded(false, [&] {
            // In place before the thread exists, so that its answer finds the object.
            BwApiUpdateSessionFunctionSet_v2(window.deferredCall);
            return Start(std::make_shared<const Answering>(Answering{PluginSettings::Instance().GetIdentifier(),
                                                                     std::move(work), failureAnswer, &busy}),
                         where);
        });
    if (started) return;
    busy = false;
    Guarded([&] {
        OnHostThread();  // run here and now, inside this call
        SendToOpenWindow(window, failureAnswer);
    });
}

std::optional<int32_t> DeliverPageAnswer(const VStitcherSettings& window, const char* data) {
    if (!data || !IsPageAnswer(data)) return std::nullopt;
    SendToOpenWindow(window, data);
    return 0;
}

}  // namespace vx
