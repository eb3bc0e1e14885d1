// One arrival check's calls into the live-link library, made on a pool worker
// of their own (base/detached_thread), so that the import job can give up on a call that never
// returns and still end on time.
#pragma once

#include "base/published_value.h"
#include "livelink/vantrixlive_loader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vx {

// Shared by the job and the thread that makes the calls, and freed by whichever
// lets go last: a call that returns after the job has given up writes only in
// here, never into anything the job owned.
struct SceneQuery {
    // The copied scene, or nothing; published once the calls have returned.
    PublishedValue<std::optional<std::string>> reply;
};

// Hands orv_get_query_api(low, high), connect(pid), scene_xml and the copy of
// the reply to a worker. The worker takes over the live-link lock that `turn`
// owns and gives it back as soon as its calls have returned, however late; it
// keeps its own reference on this module until they have. Null when no worker
// took them, and the lock has then been given back here.
std::shared_ptr<SceneQuery> StartSceneQuery(LiveLinkTurn turn, int low, int high, int64_t pid) noexcept;

}  // namespace vx
