// "Render to Vantrix" from end to end: the real plug-in DLL in the host
// simulator, the stand-in renderer started for real, real time.
#include "tests/e2e/e2e_support.h"

namespace {

using namespace e2e;

class RenderToVantrix : public PluginInHost {};

const std::string kImportFailed = "Import failed with error: VANTRIX IMPORT FAILED";

TEST_F(RenderToVantrix, TheModelArrivesAndTheFileIsRemovedSilently) {
    vxtest::InstallStandInRenderer(dir);
    LoadPlugin();
    ASSERT_EQ(Render("Summer Dress"), 0);
    const auto handedOver = Clock::now();
    const fs::path file = FileOf("Summer Dress");
    ASSERT_TRUE(Exists(file)) << "the host wrote the file";

    ASSERT_TRUE(host.RunUntil([&] { return !Exists(file); }, 10s));
    // The pause follows the confirming poll, so the file outlives the first poll by about a second.
    EXPECT_GE(Clock::now() - handedOver, 900ms);
    EXPECT_EQ(TraceCount("published model \"Summer Dress\""), 1u);
    host.RunUntil([] { return false; }, 500ms);
    EXPECT_TRUE(Notices().empty());
}

// The registered program is started by its own name: without ".exe" it is not
// taken as "<name>.exe", which here is another file that cannot run.
TEST_F(RenderToVantrix, TheRegisteredProgramRunsByItsExactName) {
    const auto installed = vxtest::InstallStandInRenderer(dir, {.registerIt = false});
    const fs::path program = installed.binFolder / L"VantrixRenderer";
    std::error_code ec;
    fs::rename(installed.binName, program, ec);
    ASSERT_FALSE(ec);
    vxtest::WriteFile(installed.binName, "This is a text file, not a program.\r\n");
    vxtest::Register(
        {HKEY_CURRENT_USER, 9, program.wstring(), installed.binFolder.wstring(), installed.resourceFolder.wstring()});
    LoadPlugin();
    ASSERT_EQ(Render("Summer Dress"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Summer Dress")); }, 10s));
    EXPECT_EQ(TraceCount("published model \"Summer Dress\""), 1u);
    host.RunUntil([] { return false; }, 500ms);
    EXPECT_TRUE(Notices().empty());
}

// Each row in a fixture of its own: a clean registry, folder, stand-in renderer and host.
struct EarlyFailure {
    const char* name;
    const char* what;
    bool install, runnable;
    const char* notice;
};

void PrintTo(const EarlyFailure& c, std::ostream* os) { *os << c.what; }

class FailuresBeforeAnyPoll : public PluginInHost, public ::testing::WithParamInterface<EarlyFailure> {};

TEST_P(FailuresBeforeAnyPoll, AreReportedAndTheFileRemoved) {
    const EarlyFailure& c = GetParam();
    if (c.install) vxtest::InstallStandInRenderer(dir, {.unrunnableProgram = !c.runnable});
    LoadPlugin();
    ASSERT_EQ(Render("Coat"), 0) << c.what;
    host.RunUntil([&] { return !Notices().empty(); }, 10s);
    ASSERT_EQ(Notices().size(), 1u) << c.what;
    EXPECT_EQ(Notices()[0], c.notice) << c.what;
    EXPECT_FALSE(Exists(FileOf("Coat"))) << c.what;
    EXPECT_EQ(TraceCount("renderer "), 0u) << c.what << ": no renderer ran";
}

INSTANTIATE_TEST_SUITE_P(
    RenderToVantrix, FailuresBeforeAnyPoll,
    ::testing::Values(EarlyFailure{"NoInstallation", "no installation of versions 8 to 20", false, true,
                                   "Import failed with error: VANTRIX INSTALLATION NOT FOUND"},
                      EarlyFailure{"AnExecutableThatCannotStart", "an executable that cannot start", true, false,
                                   "Import failed with error: CREATE VANTRIX PROCESS FAILED"}),
    [](const ::testing::TestParamInfo<EarlyFailure>& info) { return std::string(info.param.name); });

// A renderer that closes at once, whatever its exit code, is told within
// seconds: no poll of a closed renderer could confirm anything.
TEST_F(RenderToVantrix, ARendererThatClosesAtOnceIsToldWithinSeconds) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"exit", L"Gone");
    standins.SetRenderer(L"exit:3", L"Refused");
    LoadPlugin();
    const auto start = Clock::now();
    for (const char* garment : {"Gone", "Refused"}) ASSERT_EQ(Render(garment), 0) << garment;
    ASSERT_TRUE(host.RunUntil([&] { return Notices().size() >= 2; }, 30s));
    EXPECT_LT(Clock::now() - start, 8s) << "not the budget of 20 s";
    EXPECT_EQ(Notices(),
              std::vector<std::string>(2, "Import failed with error: VANTRIX CLOSED BEFORE THE MODEL ARRIVED"));
    for (const char* garment : {"Gone", "Refused"}) EXPECT_FALSE(Exists(FileOf(garment))) << garment;
    EXPECT_EQ(TraceCount(": -import"), 2u);
}

// A single-instance renderer passes the file to a second process of its own
// and exits 0; that one opens the file seconds later. The job follows it there:
// the file waits for it, and the model's arrival there is a silent success.
TEST_F(RenderToVantrix, ARenderHandedToAnotherInstanceIsFollowedThere) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"handoff", L"Passed On");
    LoadPlugin();
    ASSERT_EQ(Render("Passed On"), 0);
    const fs::path file = FileOf("Passed On");
    ASSERT_TRUE(Exists(file));
    const uintmax_t size = fs::file_size(file, ec);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(file); }, 20s));
    host.RunUntil([] { return false; }, 500ms);  // a notice would have come by now
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    EXPECT_EQ(TraceCount("handed the file to renderer "), 1u);
    EXPECT_EQ(TraceCount(" read " + std::to_string(size) + " bytes"), 1u) << "the second process read it whole";
    EXPECT_EQ(TraceCount("published model \"Passed On\""), 1u);
}

TEST_F(RenderToVantrix, WithNoFolderAtAllNothingIsExported) {
    // Nothing stored, and no renderer whose settings could name a default folder.
    vxtest::RegistryScope nothing;
    const fs::path current = dir.Path() / L"HostsCurrentFolder";
    fs::create_directories(current);
    vxtest::WriteFile(current / L"Coat.fbx", "the designer's own file");
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(current.c_str()));
    LoadPlugin();
    const int32_t result = Render("Coat");
    host.RunUntil([] { return false; }, 1500ms);
    ::SetCurrentDirectoryW(old);

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(host.Calls("BwApiRenderExport3DObject").empty());
    EXPECT_EQ(Notices(), std::vector<std::string>{"Textures directory must be an exisiting directory"});
    EXPECT_EQ(vxtest::ReadFile(current / L"Coat.fbx"), "the designer's own file");
}

TEST_F(RenderToVantrix, PathsWithSpacesAndLettersOutsideAsciiReachTheRenderer) {
    // The quoted first item of the command line names exactly the executable.
    vxtest::InstallStandInRenderer(dir, {.folder = L"Program Files\\Orvane\\Vantrix 9"});
    folder = dir.Path() / L"Textures Jos\u00E9 \u7EB9\u7406";
    fs::create_directories(folder, ec);
    vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir", folder.wstring());
    LoadPlugin();

    const std::string garment = "Robe d\xE2\x80\x99\xC3\xA9t\xC3\xA9 \xE5\xA4\x8F";
    ASSERT_EQ(Render(garment), 0);
    const fs::path file = FileOf(garment);
    ASSERT_TRUE(Exists(file));
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(file); }, 10s));
    EXPECT_EQ(TraceCount("published model \"" + garment + "\""), 1u);
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(RenderToVantrix, AFileTheRendererHoldsOpenIsRemovedOnceFreedAndTheJobStillSucceeds) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"hold:4000");
    LoadPlugin();
    ASSERT_EQ(Render("Held"), 0);
    // The job has confirmed and tried to remove the file by the time the renderer lets go;
    // it tries again until the budget is spent.
    ASSERT_TRUE(host.RunUntil([&] { return TraceCount("released the file") == 1; }, 10s));
    EXPECT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Held")); }, 5s))
        << ::testing::PrintToString(standins.TraceLines());
    EXPECT_TRUE(Notices().empty());
    fs::remove(FileOf("Held"), ec);
}

TEST_F(RenderToVantrix, TheHostUnloadingThePluginDuringAJobLivesOn) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"delay:2500");
    LoadPlugin();
    ASSERT_EQ(Render("Late"), 0);
    host.Unload();  // the worker holds its own reference on the module

    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Late")); }, 15s)) << "the job finished its work";
    EXPECT_TRUE(Notices().empty());
    // And the host can take the plug-in back.
    LoadPlugin();
}

// The one test that spends the real 20-second budget; the jobs run side by side.
TEST_F(RenderToVantrix, JobsSideBySideEachReportTheirOwnFailure) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"never", L"Never");
    standins.SetRenderer(L"inactive", L"Hidden");
    LoadPlugin();
    const auto start = Clock::now();
    for (const char* garment : {"Arrives", "Never", "Hidden"}) EXPECT_EQ(Render(garment), 0) << garment;
    if (HasFailure()) return;  // a job that never started cannot be waited for

    ASSERT_TRUE(host.RunUntil([&] { return Notices().size() >= 2; }, 30s));
    const auto reported = Clock::now() - start;
    EXPECT_GE(reported, 20s) << "the budget is spent before giving up";
    EXPECT_LT(reported, 25s);
    host.RunUntil([] { return false; }, 500ms);
    EXPECT_EQ(Notices(), (std::vector<std::string>{kImportFailed, kImportFailed}));
    for (const char* garment : {"Arrives", "Never", "Hidden"}) EXPECT_FALSE(Exists(FileOf(garment))) << garment;
    EXPECT_EQ(TraceCount(": -import"), 3u) << "one renderer process per job";
    EXPECT_EQ(TraceCount("published model \"Arrives\""), 1u);
}

}  // namespace
