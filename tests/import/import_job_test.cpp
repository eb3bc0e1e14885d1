// The import job's own rules, with the clock and the pause replaced so that a
// spent budget takes milliseconds. The renderer is not needed for these.
#include "handoff/import_job.h"
#include "settings/plugin_settings.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Time moves only when the job pauses, plus a fixed cost per poll.
struct FakeTime {
    int64_t now = 5'000'000;
    int64_t pollCostMs = 0;
    int pauses = 0;
    static int64_t Now(void* self) {
        auto* t = static_cast<FakeTime*>(self);
        t->now += t->pollCostMs;  // read once per poll, after it
        return t->now;
    }
    static void Pause(void* self, uint32_t ms) {
        auto* t = static_cast<FakeTime*>(self);
        EXPECT_EQ(ms, 1000u);
        ++t->pauses;
        t->now += ms;
    }
    vx::ImportClock Clock() { return {Now, Pause, this}; }
};

class ImportJob : public ::testing::Test {
protected:
    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vximport"};
    standin::HostSimulator host;

    // An installation whose executable exists and validates but is no program.
    void InstallUnstartableRenderer() {
        vxtest::WriteFile(dir.Path() / L"bin" / L"Vantrix.exe", "this is not a program");
        fs::create_directories(dir.Path() / L"resources");
        vxtest::Register({HKEY_CURRENT_USER, 9, (dir.Path() / L"bin" / L"Vantrix.exe").wstring(),
                          (dir.Path() / L"bin").wstring(), (dir.Path() / L"resources").wstring()});
    }
    std::string ExportedFile(const wchar_t* name = L"Dress.fbx") {
        const fs::path file = dir.Path() / name;
        vxtest::WriteFile(file, "Kaydara FBX Binary  ");
        return vx::PathToUtf8(file);
    }
};

TEST_F(ImportJob, FailureTextsNameTheStatus) {
    const std::pair<int32_t, const char*> cases[] = {
        {vx::InstallationNotFound, "VANTRIX INSTALLATION NOT FOUND"},
        {vx::CreateProcessFailed, "CREATE VANTRIX PROCESS FAILED"},
        {vx::ImportFailed, "VANTRIX IMPORT FAILED"},
        {0, "UNKNOWN"},
        {7, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(vx::FailureText({"m", "f", status}), std::string("Import failed with error: ") + text);
}

TEST_F(ImportJob, FailuresBeforeTheFirstPollSpendNoBudget) {
    struct Case {
        const char* what;
        bool installed;
        int32_t status;
    };
    for (const Case c : {Case{"no installation", false, vx::InstallationNotFound},
                         Case{"an executable that cannot start", true, vx::CreateProcessFailed}}) {
        if (c.installed) InstallUnstartableRenderer();
        FakeTime time;
        vx::ImportJob job{"Dress", ExportedFile()};
        vx::WaitForImport(job, time.Clock());
        EXPECT_EQ(job.status, c.status) << c.what;
        EXPECT_EQ(time.pauses, 0) << c.what;
    }
}

TEST_F(ImportJob, ACommandLineOverTheLimitIsRefusedNotCut) {
    // "\"C:\x.exe\" -import \"" + path + "\"" must fit 259 units and a terminator.
    const std::wstring exe = L"C:\\x.exe";
    const size_t fixed = exe.size() + 2 + 9 + 2;  // quotes, " -import ", quotes
    for (size_t pathUnits : {size_t{259 - fixed + 1}, size_t{400}}) {
        const std::string path = "C:\\" + std::string(pathUnits - 7, 'a') + ".fbx";
        ASSERT_EQ(vx::Utf8ToWide(path).size(), pathUnits);
        EXPECT_EQ(vx::LaunchRenderer({"m", path, 0}, exe), -1) << pathUnits;
    }
}

TEST_F(ImportJob, TheBudgetIsTwentyWholeSecondsOfPolls) {
    // A program that starts and ends at once, and no live-link library beside
    // it, so no poll can confirm and the whole budget is spent.
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    fs::create_directories(dir.Path() / L"resources");
    vxtest::Register({HKEY_CURRENT_USER, 9, (fs::path(system) / L"hostname.exe").wstring(),
                      (dir.Path() / L"bin").wstring(), (dir.Path() / L"resources").wstring()});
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
        EXPECT_EQ(job.status, vx::ImportFailed) << c.pollCostMs;
        EXPECT_EQ(time.pauses, c.polls) << "poll cost " << c.pollCostMs;
    }
}

TEST_F(ImportJob, TheJobRemovesTheFileAndRequestsOneNotice) {
    const std::string file = ExportedFile(L"Robe d\u2019\u00E9t\u00E9.fbx");
    vx::RunImportJob("Robe d\xE2\x80\x99\xC3\xA9t\xC3\xA9", file);  // no installation: quick

    std::error_code ec;
    EXPECT_FALSE(fs::exists(vx::Utf8Path(file), ec));
    const auto requests = host.Calls("BwApiUpdateSessionFunctionRequest_v2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].args, (std::vector<std::string>{vx::PluginSettings::Instance().GetIdentifier(), "1",
                                                          "Import failed with error: VANTRIX INSTALLATION NOT FOUND"}));
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(ImportJob, AFileAlreadyGoneIsNoError) {
    vx::RunImportJob("Dress", vx::PathToUtf8(dir.Path() / L"never-written.fbx"));
    EXPECT_EQ(host.Calls("BwApiUpdateSessionFunctionRequest_v2").size(), 1u);
}

}  // namespace
