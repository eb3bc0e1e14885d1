// The import job's polls against the stand-in renderer and live-link library,
// with the budget's clock replaced: each poll's pause takes a fraction of a
// second of real time, so a spent budget takes about two seconds.
//
// The live-link library, once loaded, stays loaded for the life of the
// process, so each test runs in a process of its own (see CMakeLists.txt).
#include "base/renderer_versions.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "export/export_claims.h"
#include "handoff/import_job.h"
#include "handoff/recent_renders.h"
#include "livelink/vantrixlive_loader.h"
#include "standins/host/host_simulator.h"
#include "tests/handoff/requested_notices.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"
#include "window/status_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct QuickTime {
    int64_t now = 0;
    int pauses = 0;
    std::function<void()> atPause;  // runs at each pause, before it
    static int64_t Now(void* self) { return static_cast<QuickTime*>(self)->now; }
    static bool Pause(void* self, void* renderer, uint32_t ms) {
        auto* t = static_cast<QuickTime*>(self);
        if (t->atPause) t->atPause();
        ++t->pauses;
        return vxtest::FakeClockPause(t->now, renderer, ms, ms / 10);
    }
    static int WaitUntil(void* self, void* const* objects, uint32_t count, int64_t deadlineMs) {
        return vxtest::FakeClockWait(static_cast<QuickTime*>(self)->now, objects, count, deadlineMs);
    }
    vx::ImportClock Clock() { return {Now, Pause, WaitUntil, this}; }
};

// Whole jobs (RunImportJob) on threads of their own, each on its claimed file.
struct Job {
    std::string garment;
    std::string file = {};
    QuickTime time = {};
    std::atomic<bool> ended = false;
    std::thread thread = {};

    void Start() {
        thread = std::thread([this] {
            vx::RunImportJob(garment, file, time.Clock());
            ended = true;
        });
    }
};

// Waits for the jobs to end. One still running after `limit` of real time fails
// the test and ends the process at once: nothing can wait for that job, nor free
// what it still uses.
void AwaitJobs(const std::vector<Job*>& jobs, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (Job* job : jobs) {
        while (!job->ended) {
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "watchdog: the job of \"%s\" is still running after %lld s\n",
                             job->garment.c_str(), static_cast<long long>(limit.count()));
                std::fflush(stderr);
                ::ExitProcess(3);
            }
            ::Sleep(10);
        }
        job->thread.join();
    }
}

// Whether a render could claim the file now; leaves it unclaimed.
bool FileIsFree(const std::string& file) {
    if (!vx::ClaimExportFile(file, "probe")) return false;
    vx::ReleaseExportFile(file);
    return true;
}

class Polls : public ::testing::Test {
protected:
    // Runs one job on an exported file of that name and gives how it ended.
    vx::ImportJob Imported(const std::string& garment, QuickTime* time = nullptr) {
        const fs::path file = dir.Path() / vx::Utf8ToWide(garment + ".fbx");
        vxtest::WriteFile(file, "Kaydara FBX Binary  ");
        QuickTime own;
        vx::ImportJob job{garment, vx::PathToUtf8(file)};
        vx::WaitForImport(job, (time ? time : &own)->Clock());
        return job;
    }
    vx::ImportStatus Import(const std::string& garment, QuickTime* time = nullptr) {
        return Imported(garment, time).status;
    }
    // An exported file of that name, claimed as the render command claims it.
    std::string ClaimedFile(const std::string& garment) {
        const fs::path file = dir.Path() / vx::Utf8ToWide(garment + ".fbx");
        vxtest::WriteFile(file, "Kaydara FBX Binary  ");
        const std::string path = vx::PathToUtf8(file);
        EXPECT_TRUE(vx::ClaimExportFile(path, garment));
        return path;
    }
    size_t TraceCount(const std::string& part) const {
        size_t n = 0;
        for (const auto& line : standins.TraceLines()) n += line.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> LogLines(const vxtest::StandInInstallation& at) const {
        std::vector<std::string> lines;
        const auto text = vxtest::ReadFile(at.resourceFolder / L"sceneapi.log");
        if (!text) return lines;
        size_t from = 0;
        for (size_t nl; (nl = text->find('\n', from)) != std::string::npos; from = nl + 1) {
            std::string line = text->substr(from, nl - from);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Only the level and message: "<file>:<line> - <time> LEVEL:  message"
            const size_t level = line.find(' ', line.find(" - ") + 3);
            lines.push_back(level == std::string::npos ? line : line.substr(level + 1));
        }
        return lines;
    }
    // The loader's lines alone, without the plug-in's own about starting its helper.
    std::vector<std::string> LoaderLines(const vxtest::StandInInstallation& at) const {
        std::vector<std::string> lines = LogLines(at);
        std::erase_if(lines, [](const std::string& l) { return l.find("started the live-link helper ") != l.npos; });
        return lines;
    }

    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vxpolls"};
    vxtest::StandInScope standins{8000};
};

TEST_F(Polls, AnImportSucceedsOnlyWhenTheRenderersSceneShowsTheModel) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    struct Case {
        const wchar_t* behaviour;
        const wchar_t* liveLink;
        const char* garment;
        vx::ImportStatus status;
        const wchar_t* atLastPoll = nullptr;  // the library's manner from the 21st poll on
    };
    const Case cases[] = {
        // A renderer that has closed can confirm nothing: one more poll, and the job ends.
        // First, while no other renderer of the program runs that an exit with 0 could have handed the file to.
        {L"exit", L"normal", "Gone", vx::ImportStatus::RendererClosed},
        {L"exit:3", L"normal", "Refused", vx::ImportStatus::RendererClosed},
        {L"instant", L"normal", "Plain", vx::ImportStatus::Success},
        {L"depth:4", L"normal", "Four Deep", vx::ImportStatus::Success},
        {L"depth:5", L"normal", "Five Deep", vx::ImportStatus::ImportFailed},
        {L"inactive", L"normal", "Hidden", vx::ImportStatus::ImportFailed},
        {L"case", L"normal", "Shouting", vx::ImportStatus::ImportFailed},
        {L"never", L"normal", "Absent", vx::ImportStatus::ImportFailed},
        {L"delay:1000", L"normal", "Late", vx::ImportStatus::Success},
        // What the library itself may answer.
        {L"instant", L"garbage", "Garbled", vx::ImportStatus::ImportFailed},
        {L"instant", L"huge", "Buried", vx::ImportStatus::Success},
        {L"instant", L"null-scene", "Silent", vx::ImportStatus::ImportFailed},
        {L"instant", L"null-query", "Closed", vx::ImportStatus::ImportFailed},
        // The last poll begins as the budget runs out; it still has time for its answer.
        {L"instant", L"null-scene", "Last Chance", vx::ImportStatus::Success, L"normal"},
    };
    for (const auto& c : cases) {
        standins.SetRenderer(c.behaviour);
        standins.SetLiveLink(c.liveLink);
        QuickTime time;
        if (c.atLastPoll)
            time.atPause = [&] {
                if (time.pauses == 19) standins.SetLiveLink(c.atLastPoll);
            };
        EXPECT_EQ(Import(c.garment, &time), c.status) << c.garment;
        if (c.status == vx::ImportStatus::ImportFailed || c.atLastPoll) {
            EXPECT_EQ(time.pauses, 21) << c.garment << ": the whole budget";
        }
        if (c.status == vx::ImportStatus::RendererClosed) {
            EXPECT_LT(time.pauses, 5) << c.garment << ": not the budget";
        }
    }
    // The trace log tells how each closed renderer ended.
    const auto log = LogLines(at);
    for (const auto& [model, code] : {std::pair{"Gone", "0"}, std::pair{"Refused", "3"}}) {
        const std::string end =
            std::string(" ms with exit code ") + code + ", before the model \"" + model + "\" arrived";
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& l) {
                                    return l.rfind("WARNING:  Vantrix ", 0) == 0 &&
                                           l.find(" closed after ") != l.npos && l.size() > end.size() &&
                                           l.compare(l.size() - end.size(), end.size(), end) == 0;
                                }),
                  1)
            << model << "\n"
            << ::testing::PrintToString(log);
    }
}

TEST_F(Polls, OnlyVersionTenInstalledNoPollCanAsk) {
    vxtest::InstallStandInRenderer(dir, {.version = 10});
    EXPECT_EQ(Import("Dress"), vx::ImportStatus::ImportFailed);
    EXPECT_EQ(TraceCount(": -import"), 1u) << "version 10 is started";
    EXPECT_EQ(TraceCount("published model \"Dress\""), 1u);
    EXPECT_EQ(TraceCount("live-link"), 0u) << "the query library serves versions 8 and 9 only";
}

TEST_F(Polls, ALibraryInTheCurrentFolderOnlyIsNeverLoaded) {
    const auto at = vxtest::InstallStandInRenderer(dir, {.library = vxtest::StandInLibrary::None});
    // As if the host had been started from a folder holding a planted library.
    const fs::path planted = dir.Path() / L"Downloads";
    fs::create_directories(planted);
    fs::copy_file(vxtest::BinDir() / L"orvvantrixlive6_64.so", planted / L"orvvantrixlive6_64.so");
    fs::copy_file(vxtest::BinDir() / L"orvvantrixlive6_64.so", planted / L"orvvantrixlive6_32.so");
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(planted.c_str()));

    EXPECT_EQ(Import("Dress"), vx::ImportStatus::ImportFailed);
    ::SetCurrentDirectoryW(old);

    EXPECT_EQ(::GetModuleHandleW(L"orvvantrixlive6_64.so"), nullptr);
    EXPECT_EQ(::GetModuleHandleW(L"orvvantrixlive6_32.so"), nullptr);
    EXPECT_EQ(TraceCount("live-link"), 0u);
    const auto log = LoaderLines(at);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "WARNING:  NO shared handle"), 21) << "every poll tried again";
    EXPECT_EQ(log[1], "DEBUG4:  " + vx::PathToUtf8(at.binFolder)) << "the binary folder, no text before it";
}

TEST_F(Polls, ALibraryWithoutItsInitialiseExportIsUnloadedAgainAtEveryCheck) {
    const auto at = vxtest::InstallStandInRenderer(dir, {.library = vxtest::StandInLibrary::NoInit});
    EXPECT_EQ(Import("Dress"), vx::ImportStatus::ImportFailed);
    EXPECT_EQ(TraceCount("live-link initialize"), 0u) << "there is no initialise to call";

    const auto log = LoaderLines(at);
    ASSERT_EQ(log.size(), 21u * 4) << "entry, folder, handle and live object lines per check";
    for (size_t i = 0; i < log.size(); i += 4) {
        EXPECT_EQ(log[i], "DEBUG4:  orv_get_query_api -> vantrix_live_loader: 0") << i;
        EXPECT_EQ(log[i + 1], "DEBUG4:  " + vx::PathToUtf8(at.binFolder)) << i;
        EXPECT_EQ(log[i + 2].rfind("DEBUG4:  initialize shared handle: 0x", 0), 0u) << log[i + 2];
        EXPECT_EQ(log[i + 3], "DEBUG4:  Vantrix live: 0") << i;
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("WARNING") == 0; }), 0);
}

// A throw crosses from the library into the loader; the library's code must still be
// loaded when the exception is destroyed, and nothing half-loaded may stay behind.
TEST_F(Polls, AnInitialiseThatThrowsIsAFailedLoadAndTheNextCheckLoadsAfresh) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    const auto [lowest, highest] = vx::kLiveLinkVersions;
    const vx::LiveLinkHold lock;

    standins.SetLiveLink(L"throw-init");
    vx::query_api* api = nullptr;
    EXPECT_NO_THROW(api = vx::orv_get_query_api(lowest, highest));
    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(::GetModuleHandleW(at.library.c_str()), nullptr) << "unloaded again";

    standins.SetLiveLink(L"normal");
    EXPECT_NE(vx::orv_get_query_api(lowest, highest), nullptr) << "loaded afresh";
    EXPECT_NE(::GetModuleHandleW(at.library.c_str()), nullptr) << "and kept";
    EXPECT_EQ(TraceCount("live-link initialize"), 2u);
    EXPECT_EQ(TraceCount("live-link initialize -> throws"), 1u);
    const auto log = LogLines(at);
    EXPECT_EQ(std::count(log.begin(), log.end(), "WARNING:  initialize threw"), 1);
}

TEST_F(Polls, AJobWhoseFirstCheckMeetsAThrowingInitialiseStillSeesTheModelArrive) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetLiveLink(L"throw-init");
    QuickTime time;
    time.atPause = [this] { standins.SetLiveLink(L"normal"); };
    EXPECT_EQ(Import("Dress", &time), vx::ImportStatus::Success);
    EXPECT_LT(time.pauses, 21) << "arrived inside the budget";
    EXPECT_EQ(TraceCount("live-link initialize -> throws"), 1u);
    EXPECT_EQ(TraceCount("live-link initialize -> live object"), 1u);
}

// Two jobs polling at once, each its own renderer, read each their own renderer's
// scene. The library answers scene_xml from the connect made last; in await-connect
// it lets another connect come first whenever one can, so only polls that take
// turns read the right scene.
TEST_F(Polls, PollsAtOnceEachReadTheirOwnRenderersScene) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    standins.SetLifetime(30000);  // alive for the whole test
    std::vector<uint32_t> pids;
    for (const char* garment : {"Dress", "Coat"}) {
        const fs::path file = dir.Path() / vx::Utf8ToWide(std::string(garment) + ".fbx");
        vxtest::WriteFile(file, "Kaydara FBX Binary  ");
        const std::optional<vx::LaunchedRenderer> launched =
            vx::LaunchRenderer({garment, vx::PathToUtf8(file)}, at.binName.wstring());
        ASSERT_TRUE(launched);
        pids.push_back(launched->pid);
    }
    const auto asks = [&](const char* model, uint32_t pid) {
        QuickTime time;
        return vx::IsModelLoaded({model, ""}, pid, time.Clock(), 20000).answer == vx::PollAnswer::Confirmed;
    };
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = asks("Dress", pids[0]) && asks("Coat", pids[1]);
        if (!shown) ::Sleep(50);
    }
    ASSERT_TRUE(shown) << "each renderer shows its model";
    ASSERT_FALSE(asks("Coat", pids[0]) || asks("Dress", pids[1])) << "and not the other's";

    standins.SetLiveLink(L"await-connect");
    std::atomic<int> confirmed = 0;
    const auto othersModel = [&](const char* model, uint32_t pid) {
        for (int i = 0; i < 3; ++i) confirmed += asks(model, pid);
    };
    std::thread dress(othersModel, "Coat", pids[0]), coat(othersModel, "Dress", pids[1]);
    dress.join();
    coat.join();
    EXPECT_EQ(confirmed, 0) << "a poll confirmed a model from the other renderer's scene";
}

// A call into the library that does not return keeps no job past its budget:
// not the job that made it, nor one that comes meanwhile and waits for the
// lock. Both say that the live link does not respond, remove their files, free
// them for the next render and report. No other job's calls reach the library
// while it hangs: the one that waited may ask only once the helper that hung
// has been ended, in a fresh one. A render that comes once the library answers
// again is confirmed.
TEST_F(Polls, ACallThatDoesNotReturnKeepsNoJobPastItsBudgetAndTheNextRenderIsConfirmed) {
    const auto at = vxtest::InstallStandInRenderer(dir);  // every model is there from the start
    standin::HostSimulator host;
    struct Case {
        const wchar_t* mode;
        const char* call;  // the trace of the call that hangs
    };
    const Case cases[] = {
        {L"hang-connect", "live-link connect "},
        {L"hang-scene", "live-link scene_xml "},
    };
    const auto logCount = [&](const std::string& part) {
        const auto lines = LogLines(at);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    const std::string kNotResponding = "Import failed with error: VANTRIX LIVE LINK NOT RESPONDING";
    int round = 0;
    long hangs = 0;
    for (const auto& c : cases) {
        const std::string name = std::to_string(++round);
        SCOPED_TRACE(vx::WideToUtf8(c.mode) + ", round " + name);
        host.Reset();
        standins.SetLiveLink(c.mode);
        const size_t traced = standins.TraceLines().size();
        const auto since = [&] {
            auto lines = standins.TraceLines();
            lines.erase(lines.begin(), lines.begin() + std::min(traced, lines.size()));
            return lines;
        };
        const auto position = [](const std::vector<std::string>& lines, const std::string& word) {
            return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find("live-link") == 0 && l.size() >= word.size() &&
                       l.compare(l.size() - word.size(), word.size(), word) == 0;
            });
        };
        const auto hanging = [&] {
            const auto lines = since();
            return position(lines, " hangs") != lines.end();
        };

        Job stuck{"Stuck " + name}, waiting{"Waiting " + name};
        for (Job* job : {&stuck, &waiting}) job->file = ClaimedFile(job->garment);
        stuck.Start();
        for (int i = 0; i < 1000 && !hanging(); ++i) ::Sleep(10);
        if (!hanging()) AwaitJobs({&stuck}, std::chrono::seconds(30));
        ASSERT_TRUE(hanging()) << ::testing::PrintToString(since());
        waiting.Start();
        AwaitJobs({&stuck, &waiting}, std::chrono::seconds(30));

        EXPECT_EQ(waiting.time.pauses, 0) << "its one poll waited for the lock until the budget was spent";
        for (const Job* job : {&stuck, &waiting}) {
            SCOPED_TRACE(job->garment);
            EXPECT_EQ(job->time.now, 20000) << "given up when the budget of 20 s was spent";
            std::error_code ec;
            EXPECT_FALSE(fs::exists(vx::Utf8Path(job->file), ec)) << "the file is removed";
            EXPECT_TRUE(FileIsFree(job->file)) << "the next render of the garment may export again";
        }
        EXPECT_EQ(vxtest::RequestedNotices(host), std::vector<std::string>(2, kNotResponding));
        EXPECT_EQ(host.Violations(), 0);
        EXPECT_EQ(vxtest::RunningLiveLinkHelpers(), 0u) << "each helper that hung was ended";

        // After the hanging call, the library hears nothing more of that helper: the
        // next call, if the waiting job got the lock in time, is a fresh helper's.
        const auto lines = since();
        const auto hang = position(lines, " hangs");
        ASSERT_NE(hang, lines.end());
        EXPECT_EQ(hang->rfind(c.call, 0), 0u) << *hang;
        const auto next =
            std::find_if(hang + 1, lines.end(), [](const std::string& l) { return l.find("live-link") == 0; });
        if (next != lines.end()) {
            EXPECT_EQ(*next, "live-link initialize -> live object") << ::testing::PrintToString(lines);
        }
        hangs += std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("live-link") == 0 && l.size() > 6 && l.compare(l.size() - 6, 6, " hangs") == 0;
        });
        EXPECT_EQ(logCount(" did not answer by its poll's deadline: ended"), hangs) << "once for each hang";

        standins.SetLiveLink(L"normal");
        EXPECT_EQ(Import("Arrives " + name), vx::ImportStatus::Success) << "a later render is not refused";
        EXPECT_EQ(vxtest::RunningLiveLinkHelpers(), 1u) << "a fresh helper";
    }
}

// A library that crashes takes only its helper along. The job ends at once, with
// how the helper ended in the job and the trace log; the loader's lines from
// before the crash are in the log, in their order. The next render starts a
// fresh helper and is confirmed.
TEST_F(Polls, ALibraryThatCrashesEndsTheJobAtOnceAndTheNextRenderIsConfirmed) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    standins.SetLiveLink(L"crash-scene");
    QuickTime time;
    const vx::ImportJob job = Imported("Dress", &time);
    EXPECT_EQ(job.status, vx::ImportStatus::LiveLinkFailed);
    EXPECT_EQ(job.helperExit, std::optional<uint32_t>(0xC0000005u));
    // A renderer slow to start answers the first polls without a scene, so the
    // crash may come a poll or two late; the budget would take twenty pauses.
    EXPECT_LT(time.pauses, 10) << "told at the poll it happened in, not at the end of the budget";
    EXPECT_EQ(TraceCount("live-link scene_xml crashes"), 1u);

    const auto log = LoaderLines(at);
    ASSERT_GE(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "DEBUG4:  orv_get_query_api -> vantrix_live_loader: 0");
    EXPECT_EQ(log[1], "DEBUG4:  " + vx::PathToUtf8(at.binFolder));
    EXPECT_EQ(log[2].rfind("DEBUG4:  initialize shared handle: 0x", 0), 0u) << log[2];
    EXPECT_EQ(log[3].rfind("DEBUG4:  Vantrix live: 0x", 0), 0u) << log[3];
    // The helper's end follows the lines of the checks it made, the crashing one's last.
    const auto ended = std::find_if(log.begin() + 4, log.end(), [](const std::string& line) {
        return line.rfind("WARNING:  the live-link helper ", 0) == 0;
    });
    ASSERT_NE(ended, log.end()) << ::testing::PrintToString(log);
    EXPECT_NE(ended->find(" ended during a check with exit code 0xC0000005"), std::string::npos) << *ended;
    EXPECT_EQ(vx::FailureText(job), "Import failed with error: VANTRIX LIVE LINK FAILED");

    standins.SetLiveLink(L"normal");
    EXPECT_EQ(Import("Coat"), vx::ImportStatus::Success);
}

// What the helper sends is taken only as whole frames of their kind and size:
// a library that writes into the helper's pipe fails the job, that helper is
// ended, and the next render is confirmed.
TEST_F(Polls, AHelperThatSendsWhatItMayNotIsEndedAndTheNextRenderIsConfirmed) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    standins.SetLiveLink(L"scribble-scene");
    const vx::ImportJob job = Imported("Dress");
    EXPECT_EQ(job.status, vx::ImportStatus::LiveLinkFailed);
    EXPECT_EQ(job.helperExit, std::nullopt) << "ended by the plug-in";
    EXPECT_EQ(TraceCount("live-link scene_xml scribbles"), 1u) << ::testing::PrintToString(standins.TraceLines());
    EXPECT_EQ(vxtest::RunningLiveLinkHelpers(), 0u);

    standins.SetLiveLink(L"normal");
    EXPECT_EQ(Import("Coat"), vx::ImportStatus::Success);
    const auto log = LogLines(at);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("WARNING:  the live-link helper ") == 0; }),
              1)
        << ::testing::PrintToString(log);
}

// Whatever this process has open and inheritable (a file the host is writing,
// say), the helper gets only its own two pipe ends.
TEST_F(Polls, TheHelperInheritsNothingButItsPipes) {
    vxtest::InstallStandInRenderer(dir);
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    std::vector<vx::UniqueHandleKernel> events;
    for (int i = 0; i < 16; ++i) events.emplace_back(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    EXPECT_EQ(Import("Dress"), vx::ImportStatus::Success);
    const std::vector<DWORD> helpers = vxtest::LiveLinkHelperPids(::GetCurrentProcessId());
    ASSERT_EQ(helpers.size(), 1u);
    const vx::UniqueHandleKernel helper(::OpenProcess(PROCESS_DUP_HANDLE, FALSE, helpers[0]));
    ASSERT_TRUE(helper);
    int inherited = 0;
    for (const auto& event : events) {
        HANDLE copy = nullptr;
        // The same value in the helper names this very event only if it was inherited.
        if (!::DuplicateHandle(helper.get(), event.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            continue;
        const vx::UniqueHandleKernel theirs(copy);
        // It follows this event's state each time only if it is this event: some
        // other object of the helper's may be signalled once (and taken by the wait).
        bool follows = true;
        for (int round = 0; round < 3 && follows; ++round) {
            ::SetEvent(event.get());
            follows = ::WaitForSingleObject(theirs.get(), 0) == WAIT_OBJECT_0;
            ::ResetEvent(event.get());
            follows = follows && ::WaitForSingleObject(theirs.get(), 0) == WAIT_TIMEOUT;
        }
        inherited += follows;
    }
    EXPECT_EQ(inherited, 0) << "of " << events.size() << " inheritable events";
}

// The library runs in the helper, never here, and stays loaded there from one check to the next.
TEST_F(Polls, TheLibraryLoadsOnlyInTheHelperAndStaysLoadedThere) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    EXPECT_EQ(Import("Dress"), vx::ImportStatus::Success);
    EXPECT_EQ(Import("Coat"), vx::ImportStatus::Success);
    EXPECT_EQ(::GetModuleHandleW(at.library.c_str()), nullptr);
    EXPECT_FALSE(vxtest::ProcessHasModuleNamed(::GetCurrentProcessId(), L"orvvantrixlive6_64.so"));
    EXPECT_EQ(TraceCount("live-link initialize -> live object"), 1u) << "loaded once for both";
    EXPECT_EQ(vxtest::RunningLiveLinkHelpers(), 1u);
    const auto log = LogLines(at);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("started the live-link helper ") != l.npos; }),
              1);
}

// A renderer may still hold the file when the job ends: the job tries again
// until its budget is spent, and a file that outlasts that is told as left,
// where it is, in the recent render and the trace log. Either way the file is
// free for the next render afterwards, and success stays silent.
TEST_F(Polls, AFileTheRendererStillHoldsIsRemovedOnceFreedOrToldAsLeft) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    standins.SetLifetime(12000);
    struct Case {
        const char* garment;
        const wchar_t* behaviour;  // the budget takes about 2 s of real time
        bool left;
    };
    for (const Case& c : {Case{"Brief Hold", L"hold:600", false}, Case{"Long Hold", L"hold:9000", true}}) {
        standins.SetRenderer(c.behaviour);
        Job job{c.garment};
        job.file = ClaimedFile(job.garment);
        job.Start();
        AwaitJobs({&job}, std::chrono::seconds(30));
        std::error_code ec;
        EXPECT_EQ(fs::exists(fs::path(vx::Utf8ToWide(job.file)), ec), c.left) << c.garment;
        EXPECT_TRUE(FileIsFree(job.file)) << c.garment;
        const std::vector<vx::RenderRecord> recent = vx::TheRecentRenders().Newest();
        ASSERT_FALSE(recent.empty());
        EXPECT_EQ(recent[0].garment, c.garment);
        EXPECT_EQ(recent[0].outcome, vx::JobOutcome::Arrived) << c.garment;
        EXPECT_EQ(recent[0].leftFile, c.left ? job.file : "") << c.garment;
        vx::StatusReport report;
        report.renders = {recent[0]};
        std::string escaped;
        for (char ch : job.file) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_EQ(vx::StatusJson(report).find("\"left_file\":\"" + escaped + "\"") != std::string::npos, c.left)
            << vx::StatusJson(report);
        const auto log = LogLines(at);
        const std::string told = "could not be removed and was left at " + job.file;
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(told) != l.npos; }),
                  c.left ? 1 : 0)
            << c.garment << "\n"
            << ::testing::PrintToString(log);
    }
}

// While another process of the same program runs, only an exit with 0 is a
// hand-off: the job follows that process until the budget is spent, and says
// so in the trace log. Any other exit code is told at once.
TEST_F(Polls, OnlyAnExitWithZeroWhileAnotherInstanceRunsIsFollowed) {
    const auto at = vxtest::InstallStandInRenderer(dir);
    standins.SetLifetime(30000);
    standins.SetRenderer(L"instant");
    const fs::path kept = dir.Path() / L"Keeper.fbx";
    vxtest::WriteFile(kept, "Kaydara FBX Binary  ");
    const std::optional<vx::LaunchedRenderer> keeper =
        vx::LaunchRenderer({"Keeper", vx::PathToUtf8(kept)}, at.binName.wstring());
    ASSERT_TRUE(keeper);
    struct Case {
        const wchar_t* behaviour;
        const char* garment;
        vx::ImportStatus status;
        bool followed;
    };
    for (const Case& c : {Case{L"exit:3", "Refused", vx::ImportStatus::RendererClosed, false},
                          Case{L"exit", "Passed", vx::ImportStatus::ImportFailed, true}}) {
        standins.SetRenderer(c.behaviour);
        QuickTime time;
        EXPECT_EQ(Import(c.garment, &time), c.status) << c.garment;
        if (c.followed)
            EXPECT_GE(time.now, 20000) << c.garment << ": the whole budget";
        else
            EXPECT_LT(time.pauses, 5) << c.garment << ": not the budget";
        const auto log = LogLines(at);
        const std::string told =
            "handed the model \"" + std::string(c.garment) + "\" on: following Vantrix " + std::to_string(keeper->pid);
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(told) != l.npos; }),
                  c.followed ? 1 : 0)
            << c.garment << "\n"
            << ::testing::PrintToString(log);
    }
}

}  // namespace
