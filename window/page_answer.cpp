#include "window/page_answer.h"

#include "base/detached_thread.h"
#include "base/guard.h"
#include "hostapi/deferred_request.h"
#include "hostapi/html_window.h"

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
    uint32_t session;  // the window's when it was asked
    PageWork work;
    std::string failure;
    RequestTurn* turn;

    void Run() const noexcept {
        Give(Guarded(failure, [&] { return work(); }));
    }
    void Give(const std::string& answer) const noexcept {
        // The next request of this kind may start its thread now; its answer comes after this one.
        turn->Give(session);
        // The one host function a thread of ours may call. The host may
        // deliver it after a reload: the session tells whose it is.
        Guarded([&] { PostDeferredMessage({DeferredKind::PageAnswer, session, answer}); });
    }
};

bool Start(std::shared_ptr<const Answering> answering, PageWorkThread where) {
    if (where == PageWorkThread::PoolWorker) return StartDetachedThread([answering] { answering->Run(); });
    return StartDetachedThread([answering] {
        if (!StartOwnThread([answering] { answering->Run(); })) answering->Give(answering->failure);
    });
}

}  // namespace

void AnswerFromOwnThread(VStitcherSettings& window, RequestTurn& turn, PageWork work, std::string failureAnswer,
                         PageWorkThread where) noexcept {
    const uint32_t session = window.session;
    const bool started =
        window.deferredCall && Guarded(false, [&] {
            OnHostThread();
            // In place before the thread exists, so that its answer finds the object.
            BwApiUpdateSessionFunctionSet_v2(window.deferredCall);
            return Start(std::make_shared<const Answering>(Answering{session, std::move(work), failureAnswer, &turn}),
                         where);
        });
    if (started) return;
    turn.Give(session);
    Guarded([&] {
        OnHostThread();  // run here and now, inside this call
        SendToOpenWindow(window, failureAnswer);
    });
}

void DeliverPageAnswer(const VStitcherSettings& window, uint32_t session, std::string_view answer) {
    // Asked in an earlier session: its window is not ours any more, and the
    // one open now, which may even have its id, never asked.
    if (session == window.session) SendToOpenWindow(window, answer);
}

}  // namespace vx
