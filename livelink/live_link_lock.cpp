#include "livelink/live_link_lock.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

LiveLinkGate::LiveLinkGate() noexcept : semaphore_(::CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

// The semaphore is the lock; the analysis takes these at their word.
void LiveLinkGate::Lock() VX_NO_THREAD_SAFETY_ANALYSIS {
    ::WaitForSingleObject(semaphore_.get(), INFINITE);
    holder_.store(::GetCurrentThreadId());
}

void LiveLinkGate::Unlock() VX_NO_THREAD_SAFETY_ANALYSIS {
    holder_.store(0);
    ::ReleaseSemaphore(semaphore_.get(), 1, nullptr);
}

void LiveLinkGate::AssertHeld() const VX_NO_THREAD_SAFETY_ANALYSIS {
#if defined(VX_CHECKED_BUILD)
    if (holder_.load() != ::GetCurrentThreadId()) {
        std::fputs("live-link lock: asserted held by a thread that does not hold it\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
#endif
}

LiveLinkGate& LiveLinkLock() {
    static LiveLinkGate gate;
    return gate;
}

}  // namespace vx
