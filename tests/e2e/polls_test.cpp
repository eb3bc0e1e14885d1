// The import job's polls against the stand-in renderer and live-link library,
// with the budget's clock replaced: each poll's pause takes a fraction of a
// second of real time, so a spent budget takes about two seconds.
//
// The live-link library, once loaded, stays loaded for the life of the
// process, so each test runs in a process of its own (see CMakeLists.txt).
#include "base/renderer_versions.h"
#include "base/text.h"
#include "handoff/import_job.h"
#include "livelink/vantrixlive_loader.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

struct QuickTime {
    int64_t now = 0;
    int pauses = 0;
    std::function<void()> atPause;  // runs at each pause, before it
    static int64_t Now(void* self) { return static_cast<QuickTime*>(self)->now; }
    static void Pause(void* self, uint32_t ms) {
        auto* t = static_cast<QuickTime*>(self);
        if (t->atPause) t->atPause();
        ++t->pauses;
        t->now += ms;
        ::Sleep(ms / 10);
    }
    vx::ImportClock Clock() { return {Now, Pause, this}; }
};

class Polls : public ::testing::Test {
protected:
    // Runs one job on an exported file of that name and gives its status.
    int32_t Import(const std::string& garment, QuickTime* time = nullptr) {
        const fs::path file = dir.Path() / vx::Utf8ToWide(garment + ".fbx");
        vxtest::WriteFile(file, "Kaydara FBX Binary  ");
        QuickTime own;
        vx::ImportJob job{garment, vx::PathToUtf8(file)};
        vx::WaitForImport(job, (time ? time : &own)->Clock());
        return job.status;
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

    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vxpolls"};
    vxtest::StandInScope standins{8000};
};

TEST_F(Polls, AnImportSucceedsOnlyWhenTheRenderersSceneShowsTheModel) {
    vxtest::InstallStandInRenderer(dir);
    struct Case {
        const wchar_t* behaviour;
        const wchar_t* liveLink;
        const char* garment;
        int32_t status;
    };
    const Case cases[] = {
        {L"instant", L"normal", "Plain", vx::Success},
        {L"depth:4", L"normal", "Four Deep", vx::Success},
        {L"depth:5", L"normal", "Five Deep", vx::ImportFailed},
        {L"inactive", L"normal", "Hidden", vx::ImportFailed},
        {L"case", L"normal", "Shouting", vx::ImportFailed},
        {L"never", L"normal", "Absent", vx::ImportFailed},
        {L"exit", L"normal", "Gone", vx::ImportFailed},
        {L"delay:1000", L"normal", "Late", vx::Success},
        // What the library itself may answer.
        {L"instant", L"garbage", "Garbled", vx::ImportFailed},
        {L"instant", L"huge", "Buried", vx::Success},
        {L"instant", L"null-scene", "Silent", vx::ImportFailed},
        {L"instant", L"null-query", "Closed", vx::ImportFailed},
    };
    for (const auto& c : cases) {
        standins.SetRenderer(c.behaviour);
        standins.SetLiveLink(c.liveLink);
        QuickTime time;
        EXPECT_EQ(Import(c.garment, &time), c.status) << c.garment;
        if (c.status == vx::ImportFailed) EXPECT_EQ(time.pauses, 21) << c.garment << ": the whole budget";
    }
}

TEST_F(Polls, OnlyVersionTenInstalledNoPollCanAsk) {
    vxtest::InstallStandInRenderer(dir, {.version = 10});
    EXPECT_EQ(Import("Dress"), vx::ImportFailed);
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

    EXPECT_EQ(Import("Dress"), vx::ImportFailed);
    ::SetCurrentDirectoryW(old);

    EXPECT_EQ(::GetModuleHandleW(L"orvvantrixlive6_64.so"), nullptr);
    EXPECT_EQ(::GetModuleHandleW(L"orvvantrixlive6_32.so"), nullptr);
    EXPECT_EQ(TraceCount("live-link"), 0u);
    const auto log = LogLines(at);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "WARNING:  NO shared handle"), 21) << "every poll tried again";
    EXPECT_EQ(log[1], "DEBUG4:  " + vx::PathToUtf8(at.binFolder)) << "the binary folder, no text before it";
}

TEST_F(Polls, ALibraryWithoutItsInitialiseExportIsUnloadedAgainAtEveryCheck) {
    const auto at = vxtest::InstallStandInRenderer(dir, {.library = vxtest::StandInLibrary::NoInit});
    EXPECT_EQ(Import("Dress"), vx::ImportFailed);
    EXPECT_EQ(::GetModuleHandleW(at.library.c_str()), nullptr) << "unloaded again";

    const auto log = LogLines(at);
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
    std::lock_guard lock(vx::LiveLinkLock());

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
    EXPECT_EQ(Import("Dress", &time), vx::Success);
    EXPECT_LT(time.pauses, 21) << "arrived inside the budget";
    EXPECT_EQ(TraceCount("live-link initialize -> throws"), 1u);
    EXPECT_EQ(TraceCount("live-link initialize -> live object"), 1u);
}

}  // namespace
