// The renderer's live-link query library: loaded once on demand from the
// renderer's binary folder and kept loaded for the life of the process.
#pragma once

#include "base/thread_annotations.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx {

class LiveLinkGate;
class LiveLinkTurn;
// The live-link lock (below): the library's calls are made only while it is held.
LiveLinkGate& LiveLinkLock();

// The library's query object; its first field points to its table of operations
// (livelink/live_link_tables.h).
struct query_api;

// The query object's connect: connects to the renderer process; true when connected.
bool connect(query_api* api, int64_t pid) REQUIRES(LiveLinkLock());
// Its scene_xml: the models of the renderer connected last, owned by the library; may be null.
const char* scene_xml(query_api* api) REQUIRES(LiveLinkLock());

class vantrix_live_loader {
public:
    // Destroying the record unloads its library, if one was loaded.

    // Loads the library of the installation found for [low, high] and creates its live object.
    // An initialise that throws counts as failed; its exception never leaves.
    bool load(int low, int high) REQUIRES(LiveLinkLock());
    // Asked afresh at every call; null without a live object.
    vx::query_api* query_api() const REQUIRES(LiveLinkLock());

    void* live = nullptr;
    UniqueModule library;
};

// The live-link lock: one arrival check at a time talks to the library. A
// semaphore of one rather than a mutex, since the thread that takes it is not the
// one that gives it back: a job takes it, with a deadline of its own, for the
// thread that makes the calls, and that thread gives it back once they have
// returned, however late. So a call stuck in the library keeps the lock, and
// every other job gives up on it at its own deadline instead of waiting for ever.
// The analysis follows it across: the job takes it (TryLockBy) and hands it
// over (HandOver), and the calling thread holds it from its LiveLinkTurn's
// Arrived to its Release.
class CAPABILITY("live-link lock") LiveLinkGate {
public:
    LiveLinkGate(const LiveLinkGate&) = delete;
    LiveLinkGate& operator=(const LiveLinkGate&) = delete;

    // Takes the lock when `wait(handle)` says that its wait on `handle`, which
    // is signalled while the lock is free, succeeded (and so took it).
    template <typename Wait>
    bool TryLockBy(Wait&& wait) TRY_ACQUIRE(true) {
        return wait(semaphore_.get());
    }
    // The lock this thread took, for the thread that is to give it back; this
    // thread holds it no more.
    LiveLinkTurn HandOver() RELEASE();
    // For code that runs only inside a call that holds the lock (a lambda
    // such a call hands to Guarded, say), which the analysis cannot see.
    void AssertHeld() const ASSERT_CAPABILITY(this) {}
    // Waits as long as it takes.
    void lock() ACQUIRE();
    void unlock() RELEASE();

private:
    friend LiveLinkGate& LiveLinkLock();
    LiveLinkGate() noexcept : semaphore_(::CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

    UniqueHandleKernel semaphore_;
};

// The live-link lock on its way from the job that took it to the thread that
// makes the calls; given back when released, or else when destroyed (a thread
// that never started).
class LiveLinkTurn {
public:
    LiveLinkTurn(LiveLinkTurn&& other) noexcept : held_(std::exchange(other.held_, false)) {}
    LiveLinkTurn& operator=(LiveLinkTurn&&) = delete;
    ~LiveLinkTurn();

    // On the thread it was handed to: this thread holds the lock from here on.
    void Arrived() const ASSERT_CAPABILITY(LiveLinkLock()) {}
    // Gives the lock back.
    void Release() RELEASE(LiveLinkLock());

private:
    friend class LiveLinkGate;
    LiveLinkTurn() noexcept = default;

    bool held_ = true;
};

// Holds the live-link lock for its scope, waiting as long as it takes.
class SCOPED_CAPABILITY LiveLinkHold {
public:
    LiveLinkHold() ACQUIRE(LiveLinkLock()) { LiveLinkLock().lock(); }
    ~LiveLinkHold() RELEASE() { LiveLinkLock().unlock(); }
    LiveLinkHold(const LiveLinkHold&) = delete;
    LiveLinkHold& operator=(const LiveLinkHold&) = delete;
};

// The query object, loading the library first if it is not loaded yet; null on failure,
// in which case the next call starts again. The caller holds LiveLinkLock(), from this
// call to the end of the connect + scene_xml pair that follows, so concurrent jobs never
// read another job's reply.
query_api* orv_get_query_api(int low, int high) REQUIRES(LiveLinkLock());

// The first major version of the renderer whose live-link library takes kLiveLinkBaseName.
inline constexpr int kLiveLinkBaseNameVersion = 6;

// kLiveLinkBaseName ("orvvantrixlive6_") from kLiveLinkBaseNameVersion on,
// kLegacyLiveLinkBaseName ("orvvantrixlive") below (lookup/renderer_file_names.h).
std::wstring LiveLinkBaseName(int rendererMajorVersion);
// The files the loader tries, in its order, for an installation of that
// version with that binary folder: the first that loads is the library.
std::vector<std::wstring> LiveLinkLibraryPaths(const std::wstring& binFolder, int rendererMajorVersion);

}  // namespace vx
