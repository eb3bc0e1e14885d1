// A host that loads, initialises and unloads the plug-in again and again (as
// plug-in managers do when a user toggles plug-ins) must not slowly fill up.
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"

#include <psapi.h>

#include <gtest/gtest.h>

namespace {

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

struct Cost {
    size_t handles = 0;
    SIZE_T bytes = 0;
};

// What 50 cycles of load, initialise and unload leave behind.
Cost FiftyCycles(const std::wstring& dll) {
    standin::HostSimulator host;
    auto cycle = [&] {
        EXPECT_TRUE(host.Load(dll));
        EXPECT_EQ(host.Init(), 1);
        host.Unload();
    };
    for (int i = 0; i < 5; ++i) cycle();  // let the process reach its steady state
    const auto handles = vxtest::NextHandleValues(1024);
    const SIZE_T bytes = PrivateBytes();
    for (int i = 0; i < 50; ++i) cycle();
    EXPECT_EQ(host.Violations(), 0);
    const SIZE_T after = PrivateBytes();
    return {vxtest::HandlesLeftOpen(handles, vxtest::NextHandleValues(1024)), after > bytes ? after - bytes : 0};
}

TEST(LoadUnload, FiftyCyclesLeaveNothingOfThePluginsBehind) {
    vxtest::RegistryScope registry;
    ASSERT_GT(PrivateBytes(), 0u);
    // The statically linked thread library keeps a record of the host's thread
    // (a duplicated handle and an event) that it never frees when a module is
    // unloaded, so any DLL built like ours leaves a few handles per load. What
    // the plug-in itself opens or allocates must come on top of that, and nothing does.
    const Cost baseline = FiftyCycles((vxtest::BinDir() / L"runtime_baseline.dll").wstring());
    const Cost plugin = FiftyCycles((vxtest::BinDir() / L"VantrixPlugin.dll").wstring());
    EXPECT_LE(plugin.handles, baseline.handles) << "baseline " << baseline.handles;
    EXPECT_LT(plugin.bytes, baseline.bytes + 50 * 4096) << "baseline " << baseline.bytes;
}

}  // namespace
