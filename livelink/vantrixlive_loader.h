// The renderer's live-link query library: loaded once on demand from the
// renderer's binary folder and kept loaded for the life of the process.
#pragma once

#include "base/thread_annotations.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <optional>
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

// Since when the live link has not answered: the call that holds the lock
// began then, and the poll that made it has given up waiting for it.
struct LiveLinkSilence {
    std::string since;  // local time, "YYYY-MM-DD HH:MM:SS"
    int64_t sinceMs;    // the steady clock's reading then
};

// The live-link lock: one arrival check at a time talks to the library. A
// semaphore of one rather than a mutex, since the thread that takes it is not the
// one that gives it back: a job takes it, with a deadline of its own, for the
// thread that makes the calls, and that thread gives it back once they have
// returned, however late. So a call stuck in the library keeps the lock, and
// every other job gives up on it at its own deadline instead of waiting for ever.
// Beside it, the call that holds it, so that a job can tell a live link that
// has stopped answering from one that is busy.
// The analysis follows the lock across: the job takes it (TryLockBy) and hands
// it over (HandOver), and the calling thread holds it from its LiveLinkTurn's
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
    // The holder's calls have returned (and a silence has ended, in the trace log).
    void unlock() RELEASE();

    // The holder's call begins now; the number to give it up by (0: no record).
    uint64_t CallBegins() noexcept REQUIRES(this) EXCLUDES(callMutex_);
    // The poll that made that call stops waiting for it: until it returns, the
    // live link counts as not answering. The trace log says so once a call.
    void GiveUp(uint64_t call) noexcept EXCLUDES(callMutex_);
    // Nothing while the lock is free or its holder's poll still waits for it.
    std::optional<LiveLinkSilence> Silence() const noexcept EXCLUDES(callMutex_);

private:
    friend LiveLinkGate& LiveLinkLock();
    LiveLinkGate() noexcept;

    struct Call {
        uint64_t id = 0;
        SYSTEMTIME began{};  // local time
        int64_t beganMs = 0;
        bool givenUp = false;
    };
    // Ends the holder's call record; how long it was silent, when its poll had given up on it.
    std::optional<int64_t> EndCall() noexcept EXCLUDES(callMutex_);

    UniqueHandleKernel semaphore_;
    mutable Mutex callMutex_;                          // held only to read or write the record below
    std::optional<Call> call_ GUARDED_BY(callMutex_);  // the holder's call, once it has begun
    uint64_t nextCall_ GUARDED_BY(callMutex_) = 1;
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
