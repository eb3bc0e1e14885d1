// The live-link lock knows its holder: a claim to hold it, which the analysis
// takes at its word, is checked as the code runs in a checked build.
#include "livelink/live_link_lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

#if defined(VX_CHECKED_BUILD)
constexpr const char* kNotHeld = "asserted held by a thread that does not hold it";

TEST(LiveLinkLockCheck, OnlyTheHolderMayClaimToHoldIt) {
    EXPECT_DEATH(vx::LiveLinkLock().AssertHeld(), kNotHeld) << "free";

    vx::LiveLinkLock().Lock();
    vx::LiveLinkLock().AssertHeld();
    // Another thread while this one holds it.
    EXPECT_DEATH(std::thread([] { vx::LiveLinkLock().AssertHeld(); }).join(), kNotHeld);
    vx::LiveLinkLock().Unlock();
    EXPECT_DEATH(vx::LiveLinkLock().AssertHeld(), kNotHeld) << "given back";

    // Taken by a wait of the caller's own.
    ASSERT_TRUE(vx::LiveLinkLock().TryLockBy([](HANDLE free) { return ::WaitForSingleObject(free, 0) == 0; }));
    vx::LiveLinkLock().AssertHeld();
    vx::LiveLinkLock().Unlock();
}
#else
TEST(LiveLinkLockCheck, OnlyTheHolderMayClaimToHoldIt) { GTEST_SKIP() << "checked in the clang preset's build"; }
#endif

}  // namespace
