#include "livelink/scene_query.h"

#include "base/detached_thread.h"
#include "base/guard.h"
#include "livelink/find_model.h"

#include <windows.h>

#include <utility>

namespace vx {
namespace {

// An exception, ours or one the library threw into us, means no scene this time.
std::optional<std::string> AskForScene(int low, int high, int64_t pid) noexcept {
    return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
        query_api* api = orv_get_query_api(low, high);
        if (!api || !connect(api, pid)) return std::nullopt;
        // The library's text is valid only until its next call: copied while the lock is held.
        return CopyReply(scene_xml(api));
    });
}

}  // namespace

std::shared_ptr<SceneQuery> StartSceneQuery(std::unique_lock<LiveLinkGate> held, int low, int high,
                                            int64_t pid) noexcept {
    // On every way out but the thread's start, `held` or the thread's body gives the lock back.
    return Guarded(nullptr, [&]() -> std::shared_ptr<SceneQuery> {
        auto query = std::make_shared<SceneQuery>();
        query->done.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!query->done) return nullptr;
        const bool started = StartDetachedThread([query, held = std::move(held), low, high, pid]() mutable {
            std::optional<std::string> reply = AskForScene(low, high, pid);
            // The next poll may talk to the library as soon as these calls are over.
            held.unlock();
            query->reply = std::move(reply);
            ::SetEvent(query->done.get());
        });  // the record goes with the thread's body when its job has given up on it
        return started ? query : nullptr;
    });
}

}  // namespace vx
