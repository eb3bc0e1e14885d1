// The renderer's live-link query library: loaded once on demand from the
// renderer's binary folder and kept loaded for the life of the process.
#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The live-link lock: one arrival check at a time talks to the library. A
// semaphore of one rather than a mutex, since the thread that takes it is not the
// one that gives it back: a job takes it, with a deadline of its own, for the
// thread that makes the calls, and that thread gives it back once they have
// returned, however late. So a call stuck in the library keeps the lock, and
// every other job gives up on it at its own deadline instead of waiting for ever.
class LiveLinkGate {
public:
    LiveLinkGate() noexcept : semaphore_(::CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}
    LiveLinkGate(const LiveLinkGate&) = delete;
    LiveLinkGate& operator=(const LiveLinkGate&) = delete;

    // Signalled while the lock is free; a wait on it that succeeds takes the lock.
    HANDLE handle() const noexcept { return semaphore_.get(); }
    // Waits as long as it takes.
    void lock() noexcept { ::WaitForSingleObject(semaphore_.get(), INFINITE); }
    void unlock() noexcept { ::ReleaseSemaphore(semaphore_.get(), 1, nullptr); }

private:
    UniqueHandleKernel semaphore_;
};
LiveLinkGate& LiveLinkLock();

// The query object, loading the library first if it is not loaded yet; null on failure,
// in which case the next call starts again. The caller holds LiveLinkLock(), from this
// call to the end of the connect + scene_xml pair that follows, so concurrent jobs never
// read another job's reply.
query_api* orv_get_query_api(int low, int high);

// The first major version of the renderer whose live-link library takes kLiveLinkBaseName.
inline constexpr int kLiveLinkBaseNameVersion = 6;

// kLiveLinkBaseName ("orvvantrixlive6_") from kLiveLinkBaseNameVersion on,
// kLegacyLiveLinkBaseName ("orvvantrixlive") below (lookup/renderer_file_names.h).
std::wstring LiveLinkBaseName(int rendererMajorVersion);
// The files the loader tries, in its order, for an installation of that
// version with that binary folder: the first that loads is the library.
std::vector<std::wstring> LiveLinkLibraryPaths(const std::wstring& binFolder, int rendererMajorVersion);

}  // namespace vx
