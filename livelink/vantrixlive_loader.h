// The renderer's live-link query library: loaded once on demand from the
// renderer's binary folder and kept loaded for the life of the process. Only
// the live-link helper process loads it (livelink/live_link_helper.h).
#pragma once

#include "base/unique_handle.h"
#include "livelink/live_link_lock.h"

#include <cstdint>

namespace vx {

// The library's query object; its first field points to its table of operations
// (livelink/live_link_tables.h).
struct query_api;

// The query object's connect: connects to the renderer process; true when connected.
bool connect(query_api* api, int64_t pid) VX_REQUIRES(LiveLinkLock());
// Its scene_xml: the models of the renderer connected last, owned by the library; may be null.
const char* scene_xml(query_api* api) VX_REQUIRES(LiveLinkLock());

class vantrix_live_loader {
public:
    // Destroying the record unloads its library, if one was loaded.

    // Loads the library of the installation found for [low, high] and creates its live object.
    // An initialise that throws counts as failed; its exception never leaves.
    bool load(int low, int high) VX_REQUIRES(LiveLinkLock());
    // Asked afresh at every call; null without a live object.
    vx::query_api* query_api() const VX_REQUIRES(LiveLinkLock());

    void* live = nullptr;
    UniqueModule library;
};

// The query object, loading the library first if it is not loaded yet; null on failure,
// in which case the next call starts again. The caller holds LiveLinkLock(), from this
// call to the end of the connect + scene_xml pair that follows.
query_api* orv_get_query_api(int low, int high) VX_REQUIRES(LiveLinkLock());

}  // namespace vx
