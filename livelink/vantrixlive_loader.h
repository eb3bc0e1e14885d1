// The renderer's live-link query library: loaded once on demand from the
// renderer's binary folder and kept loaded for the life of the process.
#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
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
class LiveLinkGate {
public:
    LiveLinkGate() noexcept;
    LiveLinkGate(const LiveLinkGate&) = delete;
    LiveLinkGate& operator=(const LiveLinkGate&) = delete;

    // Signalled while the lock is free; a wait on it that succeeds takes the lock.
    HANDLE handle() const noexcept { return semaphore_.get(); }
    // Waits as long as it takes.
    void lock() noexcept;
    // The holder's calls have returned (and a silence has ended, in the trace log).
    void unlock() noexcept;

    // The holder's call begins now; the number to give it up by.
    uint64_t CallBegins();
    // The poll that made that call stops waiting for it: until it returns, the
    // live link counts as not answering. The trace log says so once a call.
    void GiveUp(uint64_t call) noexcept;
    // Nothing while the lock is free or its holder's poll still waits for it.
    std::optional<LiveLinkSilence> Silence() const noexcept;

private:
    struct Call {
        uint64_t id = 0;
        SYSTEMTIME began{};  // local time
        int64_t beganMs = 0;
        bool givenUp = false;
    };

    UniqueHandleKernel semaphore_;
    mutable std::mutex callMutex_;  // held only to read or write the record below
    std::optional<Call> call_;      // guarded by callMutex_: the holder's call, once it has begun
    uint64_t nextCall_ = 1;         // guarded by callMutex_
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
