// The import job's own rules, with the clock and the pause replaced so that a
// spent budget takes milliseconds. The renderer is not needed for these.
#include "handoff/import_job.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "export/export_claims.h"
#include "handoff/recent_renders.h"
#include "settings/plugin_settings.h"
#include "standins/host/host_simulator.h"
#include "tests/handoff/requested_notices.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Time moves only when the job pauses, plus a fixed cost per poll.
struct FakeTime {
    int64_t now = 5'000'000;
    int64_t pollCostMs = 0;
    uint32_t realPauseMs = 0;  // how long a pause really waits for the renderer to end
    int pauses = 0;
    static int64_t Now(void* self) {
        auto* t = static_cast<FakeTime*>(self);
        t->now += t->pollCostMs;  // read once per poll, after it
        return t->now;
    }
    static bool Pause(void* self, void* renderer, uint32_t ms) {
        auto* t = static_cast<FakeTime*>(self);
        EXPECT_EQ(ms, 1000u);
        EXPECT_NE(renderer, nullptr) << "the pause waits on the renderer";
        ++t->pauses;
        return vxtest::FakeClockPause(t->now, renderer, ms, t->realPauseMs);
    }
    static int WaitUntil(void* self, void* const* objects, uint32_t count, int64_t deadlineMs) {
        return vxtest::FakeClockWait(static_cast<FakeTime*>(self)->now, objects, count, deadlineMs);
    }
    vx::ImportClock Clock() { return {Now, Pause, WaitUntil, this}; }
};

class ImportJob : public ::testing::Test {
protected:
    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vximport"};
    vxtest::StandInScope standins;
    std::optional<vxtest::StandInInstallation> renderer;
    standin::HostSimulator host;

    // An installation whose executable exists and validates but is no program.
    void InstallUnstartableRenderer(int version = 9) {
        vxtest::WriteFile(dir.Path() / L"bin" / L"Vantrix.exe", "this is not a program");
        fs::create_directories(dir.Path() / L"resources");
        vxtest::Register({HKEY_CURRENT_USER, version, (dir.Path() / L"bin" / L"Vantrix.exe").wstring(),
                          (dir.Path() / L"bin").wstring(), (dir.Path() / L"resources").wstring()});
    }
    // The stand-in renderer, open for its lifetime unless told otherwise, and
    // no live-link library beside it, so no poll can confirm.
    void InstallProgramWithoutLiveLink() {
        if (!renderer)
            renderer =
                vxtest::InstallStandInRenderer(dir, {.library = vxtest::StandInLibrary::None, .registerIt = false});
        vxtest::Register({HKEY_CURRENT_USER, 9, renderer->binName.wstring(), renderer->binFolder.wstring(),
                          renderer->resourceFolder.wstring()});
    }
    std::string ExportedFile(const wchar_t* name = L"Dress.fbx") {
        const fs::path file = dir.Path() / name;
        vxtest::WriteFile(file, "Kaydara FBX Binary  ");
        return vx::PathToUtf8(file);
    }
    // Whether the file is gone, or goes within a moment: the stand-in renderer
    // may have it open to read it, and then its removal completes when it lets go.
    static bool Gone(const std::string& file) {
        std::error_code ec;
        for (int i = 0; i < 200 && fs::exists(vx::Utf8Path(file), ec); ++i) ::Sleep(10);
        return !fs::exists(vx::Utf8Path(file), ec);
    }
    // Whether a render could claim the file now; leaves it unclaimed.
    static bool FileIsFree(const std::string& file) {
        if (!vx::ClaimExportFile(file, "probe")) return false;
        vx::ReleaseExportFile(file);
        return true;
    }
};

TEST_F(ImportJob, FailureTextsNameTheStatus) {
    using vx::ImportStatus;
    const std::pair<ImportStatus, const char*> cases[] = {
        {ImportStatus::InstallationNotFound, "VANTRIX INSTALLATION NOT FOUND"},
        {ImportStatus::CreateProcessFailed, "CREATE VANTRIX PROCESS FAILED"},
        {ImportStatus::ImportFailed, "VANTRIX IMPORT FAILED"},
        {ImportStatus::RendererClosed, "VANTRIX CLOSED BEFORE THE MODEL ARRIVED"},
        {ImportStatus::LiveLinkNotResponding, "VANTRIX LIVE LINK NOT RESPONDING"},
        {ImportStatus::Success, "UNKNOWN"},
        {static_cast<ImportStatus>(7), "UNKNOWN"},
        {static_cast<ImportStatus>(-1), "UNKNOWN"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(vx::FailureText({"m", "f", status}), std::string("Import failed with error: ") + text);
}

TEST_F(ImportJob, FailuresBeforeTheFirstPollSpendNoBudget) {
    struct Case {
        const char* what;
        int version;  // of the installation; 0: none
        vx::ImportStatus status;
    };
    for (const Case c : {Case{"no installation", 0, vx::ImportStatus::InstallationNotFound},
                         Case{"an executable that cannot start", 9, vx::ImportStatus::CreateProcessFailed},
                         // Version 20 is the newest whose executable is started.
                         Case{"version 20 cannot start", 20, vx::ImportStatus::CreateProcessFailed},
                         Case{"version 21 is not looked for", 21, vx::ImportStatus::InstallationNotFound}}) {
        vxtest::RegistryScope clean;
        if (c.version) InstallUnstartableRenderer(c.version);
        FakeTime time;
        vx::ImportJob job{"Dress", ExportedFile()};
        vx::WaitForImport(job, time.Clock());
        EXPECT_EQ(job.status, c.status) << c.what;
        EXPECT_EQ(time.pauses, 0) << c.what;
    }
}

// Up to what CreateProcessW takes, the renderer gets the whole path; one unit
// more and nothing is started rather than a line that names another file.
TEST_F(ImportJob, CommandLinesUpToTheSystemsLimitArePassedWhole) {
    vxtest::StandInScope standins(3000);
    const vxtest::StandInInstallation installation = vxtest::InstallStandInRenderer(dir);
    const std::wstring exe = installation.binName.wstring();
    // "<exe>" -import "<path>" and the terminator: 32,767 units at most.
    const size_t fixed = exe.size() + 2 + 9 + 2 + 1;
    struct Case {
        size_t lineUnits;  // terminator included
        bool started;
    };
    const Case cases[] = {{261, true}, {4096, true}, {32767, true}, {32768, false}, {40000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineUnits);
        // Letters outside ASCII count as the UTF-16 units they take.
        const std::string path = "C:/" + vx::WideToUtf8(std::wstring(c.lineUnits - fixed - 7, L'\u4E00')) + ".fbx";
        EXPECT_EQ(fixed + vx::Utf8ToWide(path).size(), c.lineUnits);
        const std::optional<vx::LaunchedRenderer> launched = vx::LaunchRenderer({"m", path}, exe);
        EXPECT_EQ(launched.has_value(), c.started);
        if (!launched) continue;
        const std::string started = "renderer " + std::to_string(launched->pid) + " started: -import \"" + path + "\"";
        bool seen = false;
        for (int i = 0; i < 200 && !seen; ++i) {
            for (const auto& line : standins.TraceLines()) seen = seen || line == started;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_TRUE(seen) << "the renderer was given the whole path";
    }
}

TEST_F(ImportJob, TheBudgetIsTwentyWholeSecondsOfPolls) {
    InstallProgramWithoutLiveLink();
    struct Case {
        int64_t pollCostMs;
        int polls;
    };
    // Polls that take no time: the 21st ends 20 s after the start. Slower polls: fewer.
    const Case cases[] = {{0, 21}, {1000, 11}, {2000, 7}, {19000, 2}, {20000, 1}, {25000, 1}};
    for (const auto& c : cases) {
        FakeTime time;
        time.pollCostMs = c.pollCostMs;
        vx::ImportJob job{"Dress", "C:\\nowhere\\Dress.fbx"};
        vx::WaitForImport(job, time.Clock());
        EXPECT_EQ(job.status, vx::ImportStatus::ImportFailed) << c.pollCostMs;
        EXPECT_EQ(time.pauses, c.polls) << "poll cost " << c.pollCostMs;
    }
}

// A renderer that has closed confirms nothing any more: the job makes one more
// poll and ends, whatever the exit code, instead of polling out its budget.
TEST_F(ImportJob, ARendererThatClosesEndsTheJobAfterOneMorePoll) {
    InstallProgramWithoutLiveLink();
    struct Case {
        const wchar_t* behaviour;
        uint32_t exitCode;
    };
    for (const Case c : {Case{L"exit", 0}, Case{L"exit:3", 3}, Case{L"exit:3221225477", 0xC0000005}}) {
        SCOPED_TRACE(vx::WideToUtf8(c.behaviour));
        standins.SetRenderer(c.behaviour);
        FakeTime time;
        time.realPauseMs = 10000;  // long enough for any start and end under Wine
        vx::ImportJob job{"Dress", ExportedFile()};
        vx::WaitForImport(job, time.Clock());
        EXPECT_EQ(job.status, vx::ImportStatus::RendererClosed);
        EXPECT_EQ(time.pauses, 1) << "the pause ended with the renderer, and one more poll followed";
        ASSERT_TRUE(job.rendererExit);
        EXPECT_EQ(job.rendererExit->exitCode, c.exitCode);
        EXPECT_GE(job.rendererExit->afterMs, 0);
        EXPECT_LT(job.rendererExit->afterMs, 10000) << "by the process's own times";
    }
    // The whole job: its notice, and the Status view's record with the code.
    standins.SetRenderer(L"exit:3");
    const std::string file = ExportedFile(L"Coat.fbx");
    FakeTime time;
    time.realPauseMs = 10000;
    vx::RunImportJob("Coat", file, time.Clock());
    EXPECT_EQ(vxtest::RequestedNotices(host),
              std::vector<std::string>{"Import failed with error: VANTRIX CLOSED BEFORE THE MODEL ARRIVED"});
    const std::vector<vx::RenderRecord> renders = vx::TheRecentRenders().Newest();
    ASSERT_FALSE(renders.empty());
    EXPECT_EQ(renders[0].garment, "Coat");
    EXPECT_EQ(renders[0].outcome, vx::JobOutcome::Failed);
    EXPECT_EQ(renders[0].reason, "VANTRIX CLOSED BEFORE THE MODEL ARRIVED");
    ASSERT_TRUE(renders[0].rendererExit);
    EXPECT_EQ(renders[0].rendererExit->exitCode, 3u);
    std::error_code ec;
    EXPECT_FALSE(fs::exists(vx::Utf8Path(file), ec));
}

TEST_F(ImportJob, TheJobRemovesTheFileAndRequestsOneNotice) {
    const std::string file = ExportedFile(L"Robe d\u2019\u00E9t\u00E9.fbx");
    vx::RunImportJob("Robe d\xE2\x80\x99\xC3\xA9t\xC3\xA9", file);  // no installation: quick

    std::error_code ec;
    EXPECT_FALSE(fs::exists(vx::Utf8Path(file), ec));
    const auto requests = host.Calls("BwApiUpdateSessionFunctionRequest_v2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].args.at(0), vx::PluginSettings::Instance().GetIdentifier());
    EXPECT_EQ(requests[0].args.at(1), "1");
    EXPECT_EQ(vxtest::RequestedNotices(host),
              std::vector<std::string>{"Import failed with error: VANTRIX INSTALLATION NOT FOUND"});
    EXPECT_EQ(host.Violations(), 0);
}

// A file the renderer still holds is removed at a later try. Until it is gone
// the path stays claimed: a render that exported to it meanwhile would have
// its new file removed by this job.
TEST_F(ImportJob, TheFileStaysClaimedUntilItIsRemoved) {
    struct RemovalTime {
        int64_t now = 0;
        std::string file;
        HANDLE held = INVALID_HANDLE_VALUE;
        int retries = 0;
        bool claimedAtRetry = true;
        static int64_t Now(void* self) { return static_cast<RemovalTime*>(self)->now; }
        static bool Pause(void* self, void*, uint32_t ms) {
            auto* t = static_cast<RemovalTime*>(self);
            ++t->retries;
            t->claimedAtRetry = t->claimedAtRetry && !FileIsFree(t->file);
            // The renderer lets go; the next try removes it.
            if (t->held != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(t->held, INVALID_HANDLE_VALUE));
            t->now += ms;
            return false;
        }
        static int WaitUntil(void*, void* const*, uint32_t, int64_t) { return -1; }
    } time;
    InstallProgramWithoutLiveLink();  // launched, so the job has a budget to retry in
    time.file = ExportedFile();
    ASSERT_TRUE(vx::ClaimExportFile(time.file, "Dress"));
    // Open as a reader that does not share deletion: the first removal fails.
    time.held = ::CreateFileW(vx::Utf8ToWide(time.file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(time.held, INVALID_HANDLE_VALUE);

    vx::RunImportJob("Dress", time.file, {RemovalTime::Now, RemovalTime::Pause, RemovalTime::WaitUntil, &time});
    EXPECT_GE(time.retries, 1) << "removed at the first try";
    EXPECT_TRUE(time.claimedAtRetry) << "the claim went before the file";
    EXPECT_TRUE(Gone(time.file));
    EXPECT_TRUE(FileIsFree(time.file));
}

// The render command hands the job to the worker from the host's thread: the
// job, which may wait for twenty seconds, must run elsewhere.
TEST_F(ImportJob, TheWorkerRunsTheJobOffTheCallersThread) {
    const std::string file = ExportedFile();
    ASSERT_TRUE(vx::ClaimExportFile(file, "Dress"));
    ASSERT_TRUE(vx::StartImportWorker("Dress", file));  // no installation: the job ends at once, with a notice
    const auto requests = [&] { return host.Calls("BwApiUpdateSessionFunctionRequest_v2"); };
    for (int i = 0; i < 1000 && requests().empty(); ++i) ::Sleep(10);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_NE(requests()[0].threadId, ::GetCurrentThreadId()) << "the job ran on the caller's thread";
    EXPECT_TRUE(Gone(file));
    for (int i = 0; i < 1000 && !FileIsFree(file); ++i) ::Sleep(10);
    EXPECT_TRUE(FileIsFree(file));
}

TEST_F(ImportJob, AFileAlreadyGoneIsNoError) {
    vx::RunImportJob("Dress", vx::PathToUtf8(dir.Path() / L"never-written.fbx"));
    EXPECT_EQ(host.Calls("BwApiUpdateSessionFunctionRequest_v2").size(), 1u);
}

}  // namespace

namespace {

// A clock that breaks at a chosen point of the job.
struct BrokenTime {
    int failAtReading = -1;  // throw at this reading of the clock (0: the start)
    bool failAtPause = false;
    int readings = 0;
    int64_t now = 0;
    static int64_t Now(void* self) {
        auto* t = static_cast<BrokenTime*>(self);
        if (t->readings++ == t->failAtReading) throw std::runtime_error("clock broke");
        return t->now;
    }
    static bool Pause(void* self, void* renderer, uint32_t ms) {
        auto* t = static_cast<BrokenTime*>(self);
        if (t->failAtPause) throw std::bad_alloc();
        return vxtest::FakeClockPause(t->now, renderer, ms, 0);
    }
    static int WaitUntil(void* self, void* const* objects, uint32_t count, int64_t deadlineMs) {
        return vxtest::FakeClockWait(static_cast<BrokenTime*>(self)->now, objects, count, deadlineMs);
    }
    vx::ImportClock Clock() { return {Now, Pause, WaitUntil, this}; }
};

}  // namespace

// However a job ends, it removes its file, frees it for the next render and
// tells the user of a failure, exactly once.
TEST_F(ImportJob, EveryWayOutRemovesTheFileFreesItAndReports) {
    struct Case {
        const char* what;
        bool program;
        BrokenTime time;
        const char* notice;
    };
    const Case cases[] = {
        {"no installation", false, {}, "Import failed with error: VANTRIX INSTALLATION NOT FOUND"},
        {"the clock breaks at the start",
         true,
         {.failAtReading = 0},
         "Import failed with error: VANTRIX IMPORT FAILED"},
        {"the clock breaks during a poll",
         true,
         {.failAtReading = 1},
         "Import failed with error: VANTRIX IMPORT FAILED"},
        {"the pause breaks", true, {.failAtPause = true}, "Import failed with error: VANTRIX IMPORT FAILED"},
        {"the budget is spent", true, {}, "Import failed with error: VANTRIX IMPORT FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::RegistryScope clean;
        if (c.program) InstallProgramWithoutLiveLink();
        host.Reset();
        const std::string file = vx::PathToUtf8(dir.Path()) + "/Dress.fbx";
        vxtest::WriteFile(vx::Utf8Path(file), "Kaydara FBX Binary  ");
        EXPECT_TRUE(vx::ClaimExportFile(file, "Dress"));
        EXPECT_FALSE(FileIsFree(file));

        BrokenTime time = c.time;
        vx::RunImportJob("Dress", file, time.Clock());

        EXPECT_TRUE(Gone(file));
        EXPECT_TRUE(FileIsFree(file));
        EXPECT_EQ(vxtest::RequestedNotices(host), std::vector<std::string>{c.notice});
        EXPECT_EQ(host.Violations(), 0);
    }
}
