#include "livelink/scene_query.h"

#include "base/guard.h"
#include "livelink/find_model.h"
#include "livelink/vantrixlive_loader.h"

namespace vx {

std::optional<std::string> AskForScene(int low, int high, int64_t pid) noexcept {
    return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
        LiveLinkLock().AssertHeld();  // it runs inside this call, which holds the lock
        query_api* api = orv_get_query_api(low, high);
        if (!api || !connect(api, pid)) return std::nullopt;
        return CopyReply(scene_xml(api));
    });
}

}  // namespace vx
