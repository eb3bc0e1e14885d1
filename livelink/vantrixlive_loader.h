// The renderer's live-link query library: loaded once on demand from the
// renderer's binary folder and kept loaded for the life of the process.
#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace vx {

// The library's query object; its first field points to its table of operations
// (livelink/live_link_tables.h).
struct query_api;

// The query object's connect: connects to the renderer process; true when connected.
bool connect(query_api* api, int64_t pid);
// Its scene_xml: the models of the renderer connected last, owned by the library; may be null.
const char* scene_xml(query_api* api);

class vantrix_live_loader {
public:
    // Destroying the record unloads its library, if one was loaded.

    // Loads the library of the installation found for [low, high] and creates its live object.
    // An initialise that throws counts as failed; its exception never leaves.
    bool load(int low, int high);
    // Asked afresh at every call; null without a live object.
    vx::query_api* query_api() const;

    void* live = nullptr;
    UniqueModule library;
};

// The query object, loading the library first if it is not loaded yet; null on failure,
// in which case the next call starts again. Hold LiveLinkLock() around it and around
// each connect + scene_xml pair, so concurrent jobs never read another job's reply.
query_api* orv_get_query_api(int low, int high);
std::recursive_mutex& LiveLinkLock();

// "orvvantrixlive6_" for major versions 6 and above, "orvvantrixlive" below.
std::wstring LiveLinkBaseName(int rendererMajorVersion);

}  // namespace vx
