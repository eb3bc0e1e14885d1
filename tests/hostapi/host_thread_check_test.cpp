// The host's thread checked as the program runs: the stand-in host ends a
// test that calls a [main-thread] function from any other thread, as the real
// host may crash or deadlock there.
#include "hostapi/BWPluginAPI.h"
#include "hostapi/message_box.h"
#include "standins/host/host_simulator.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(HostThreadCheck, AMainThreadCallFromAWorkerEndsTheTest) {
    EXPECT_DEATH(
        {
            standin::HostSimulator host;
            // Through a pointer, which the analysis does not follow: the build would refuse the call itself.
            auto* const box = &BwApiWndMessageBox;
            std::thread([box] {
                int32_t answer = 0;
                box("from a worker", vx::kMessageBoxNotice, &answer);
            }).join();
        },
        "BwApiWndMessageBox called off the host's main thread");
}

TEST(HostThreadCheck, OnTheHostsThreadTheCallIsServed) {
    standin::HostSimulator host;
    vx::OnHostThread();
    int32_t answer = -1;
    EXPECT_EQ(BwApiWndMessageBox("on the host's thread", vx::kMessageBoxNotice, &answer), 0);
    EXPECT_EQ(host.Calls("BwApiWndMessageBox").size(), 1u);
    EXPECT_EQ(host.Violations(), 0);
}

}  // namespace
