#include "livelink/scene_query.h"

#include "base/detached_thread.h"
#include "base/guard.h"
#include "livelink/find_model.h"

#include <windows.h>

#include <utility>

namespace vx {
namespace {

// An exception, ours or one the library threw into us, means no scene this time.
std::optional<std::string> AskForScene(int low, int high, int64_t pid) noexcept REQUIRES(LiveLinkLock()) {
    return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
        LiveLinkLock().AssertHeld();  // it runs inside this call, which holds the lock
        query_api* api = orv_get_query_api(low, high);
        if (!api || !connect(api, pid)) return std::nullopt;
        // The library's text is valid only until its next call: copied while the lock is held.
        return CopyReply(scene_xml(api));
    });
}

}  // namespace

std::shared_ptr<SceneQuery> StartSceneQuery(LiveLinkTurn turn, int low, int high, int64_t pid) noexcept {
    // On every way out but the thread's start, `turn` or the thread's body gives the lock back.
    return Guarded(nullptr, [&]() -> std::shared_ptr<SceneQuery> {
        auto query = std::make_shared<SceneQuery>();
        if (!query->reply) return nullptr;
        const bool started = StartDetachedThread([query, turn = std::move(turn), low, high, pid]() mutable {
            turn.Arrived();
            std::optional<std::string> reply = AskForScene(low, high, pid);
            // The next poll may talk to the library as soon as these calls are over.
            turn.Release();
            query->reply.Publish(std::move(reply));
        });  // the record goes with the thread's body when its job has given up on it
        return started ? query : nullptr;
    });
}

}  // namespace vx
