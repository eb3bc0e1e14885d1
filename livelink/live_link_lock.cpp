#include "livelink/live_link_lock.h"

namespace vx {

LiveLinkGate::LiveLinkGate() noexcept : semaphore_(::CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

// The semaphore is the lock; the analysis takes these at their word.
void LiveLinkGate::Lock() VX_NO_THREAD_SAFETY_ANALYSIS { ::WaitForSingleObject(semaphore_.get(), INFINITE); }

void LiveLinkGate::Unlock() VX_NO_THREAD_SAFETY_ANALYSIS { ::ReleaseSemaphore(semaphore_.get(), 1, nullptr); }

LiveLinkGate& LiveLinkLock() {
    static LiveLinkGate gate;
    return gate;
}

}  // namespace vx
