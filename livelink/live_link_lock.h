// The live-link lock: one arrival check at a time talks to the library. In the
// plug-in it is held across each request to the helper process, so one helper
// serves every job in turn and no job reads another's reply; in the helper it
// is held across the library's calls for that request.
#pragma once

#include "base/thread_annotations.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <atomic>

namespace vx {

// A semaphore of one rather than a mutex, so that a job can wait for it with
// a deadline of its own, through its clock.
class VX_CAPABILITY("live-link lock") LiveLinkGate {
public:
    LiveLinkGate(const LiveLinkGate&) = delete;
    LiveLinkGate& operator=(const LiveLinkGate&) = delete;

    // Takes the lock when `wait(handle)` says that its wait on `handle`, which
    // is signalled while the lock is free, succeeded (and so took it).
    template <typename Wait>
    bool TryLockBy(Wait&& wait) VX_TRY_ACQUIRE(true) {
        if (!wait(semaphore_.get())) return false;
        holder_.store(::GetCurrentThreadId());
        return true;
    }
    // For code that runs only inside a call that holds the lock (a lambda
    // such a call hands to Guarded, say), which the analysis cannot see. A
    // checked build (the clang preset's) ends the process when this thread
    // does not hold it: the analysis took the claim at its word.
    void AssertHeld() const VX_ASSERT_CAPABILITY(this);
    // Waits as long as it takes.
    void Lock() VX_ACQUIRE();
    // Forgets its holder before it lets the next one in, whose mark would be wiped otherwise.
    void Unlock() VX_RELEASE();

private:
    friend LiveLinkGate& LiveLinkLock();
    LiveLinkGate() noexcept;

    UniqueHandleKernel semaphore_;
    std::atomic<DWORD> holder_{0};  // the thread that holds it, 0 while free
};

// The process's live-link lock.
LiveLinkGate& LiveLinkLock();

// Holds the live-link lock for its scope, waiting as long as it takes.
class VX_SCOPED_CAPABILITY LiveLinkHold {
public:
    LiveLinkHold() VX_ACQUIRE(LiveLinkLock()) { LiveLinkLock().Lock(); }
    ~LiveLinkHold() VX_RELEASE() { LiveLinkLock().Unlock(); }
    LiveLinkHold(const LiveLinkHold&) = delete;
    LiveLinkHold& operator=(const LiveLinkHold&) = delete;
};

}  // namespace vx
