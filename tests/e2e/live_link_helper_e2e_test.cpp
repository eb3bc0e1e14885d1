// The live-link library from the host's side: it runs in a helper process of
// the plug-in's, which the host's process neither loads nor outlives.
#include "tests/e2e/e2e_support.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace {

using namespace e2e;

class LiveLinkHelper : public PluginInHost {};

TEST_F(LiveLinkHelper, AfterARenderTheHostHoldsNoLiveLinkLibraryAndTheHelperDoes) {
    vxtest::InstallStandInRenderer(dir);
    LoadPlugin();
    ASSERT_EQ(Render("Summer Dress"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Summer Dress")); }, 10s));
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(Notices().empty());

    EXPECT_FALSE(vxtest::ProcessHasModuleNamed(::GetCurrentProcessId(), L"orvvantrixlive6_64.so"));
    const std::vector<DWORD> helpers = vxtest::LiveLinkHelperPids(::GetCurrentProcessId());
    ASSERT_EQ(helpers.size(), 1u);
    EXPECT_TRUE(vxtest::ProcessHasModuleNamed(helpers[0], L"orvvantrixlive6_64.so"));
}

// Pool work that blocks until the test lets it go.
struct Blocker {
    vx::UniqueHandleKernel release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> running{0};

    static void CALLBACK Run(PTP_CALLBACK_INSTANCE, void* self) {
        auto* b = static_cast<Blocker*>(self);
        ++b->running;
        ::WaitForSingleObject(b->release.get(), INFINITE);
        --b->running;
    }
};

// Lets the blockers go, and waits until they have.
struct ScopeRelease {
    Blocker& blocker;
    ~ScopeRelease() {
        ::SetEvent(blocker.release.get());
        while (blocker.running > 0) ::Sleep(10);
    }
};

// The process's pool has room for one more worker, which the job takes: its
// polls ask the live link from the job's own thread, so they need no other
// pool work, and the render is confirmed without a word.
TEST_F(LiveLinkHelper, ANearlyFullPoolGivesNoFalseText) {
    vxtest::InstallStandInRenderer(dir);
    LoadPlugin();
    // Wine's default pool runs at most 500 workers at once.
    constexpr int kBlockers = 499;
    Blocker blocker;
    int submitted = 0;
    for (; submitted < kBlockers; ++submitted)
        if (!::TrySubmitThreadpoolCallback(&Blocker::Run, &blocker, nullptr)) break;
    ASSERT_EQ(submitted, kBlockers);
    const bool full = host.RunUntil([&] { return blocker.running == kBlockers; }, 60s);
    ScopeRelease letGo{blocker};
    ASSERT_TRUE(full) << blocker.running << " of " << kBlockers << " blockers run";

    ASSERT_EQ(Render("Crowded"), 0);
    const bool removed = host.RunUntil([&] { return !Exists(FileOf("Crowded")); }, 30s);
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(removed);
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    EXPECT_EQ(TraceCount("published model \"Crowded\""), 1u);
}

// Killing the host (say, from the task manager) leaves no helper behind, even
// one stuck in a call into the library.
TEST_F(LiveLinkHelper, WhenTheHostIsKilledItsHelperEndsWithinSeconds) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetLiveLink(L"hang-connect");
    const fs::path hostsim = vxtest::BinDir() / L"hostsim.exe";
    std::wstring commandLine = L"\"" + hostsim.wstring() + L"\" \"" +
                               (vxtest::BinDir() / L"VantrixPlugin.dll").wstring() +
                               L"\" --garment Abandoned init menu 0 sleep 60000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    vx::UniqueProcessInformation started;
    ASSERT_TRUE(::CreateProcessW(hostsim.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, started.put()))
        << ::GetLastError();
    const DWORD hostPid = started->dwProcessId;

    std::vector<DWORD> helpers;
    for (int i = 0; i < 300 && helpers.empty(); ++i) {
        ::Sleep(50);
        helpers = vxtest::LiveLinkHelperPids(hostPid);
    }
    ASSERT_EQ(helpers.size(), 1u) << "the render's first poll starts the helper";
    ASSERT_TRUE(host.RunUntil([&] { return TraceCount(" hangs") == 1; }, 10s));
    vx::UniqueHandleKernel helper(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, helpers[0]));
    ASSERT_TRUE(helper);

    ASSERT_TRUE(::TerminateProcess(started->hProcess, 9));
    if (::WaitForSingleObject(helper.get(), 5000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the helper outlived its host";
        ::TerminateProcess(helper.get(), 1);
    }
}

}  // namespace
