// XML the plug-in does not control, through the real plug-in DLL in the host
// simulator: the renderer's settings file read at start-up, and scene replies
// read by import jobs that run side by side, in real time.
#include "base/utf8_path.h"
#include "tests/e2e/e2e_support.h"

#include <psapi.h>

namespace {

using namespace e2e;

class HostileXml : public PluginInHost {};

std::string Repeat(const std::string& part, int times) {
    std::string out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

TEST_F(HostileXml, ASettingsFileNestedAMillionLevelsDeepStillNamesTheDefaultFolder) {
    vxtest::RegistryScope nothingStored;  // the textures folder is the default one
    const fs::path textures = dir.Path() / L"Renderer Textures";
    fs::create_directories(textures / L"VStitcher", ec);
    // A million levels before the folders, closed, and a million after them, never closed.
    const int levels = 1'000'000;
    vxtest::InstallStandInRenderer(dir, {.settingsXml = "<settings>" + Repeat("<a>", levels) + Repeat("</a>", levels) +
                                                        "<folders><textures_default>" + vx::PathToUtf8(textures) +
                                                        "</textures_default></folders>" + Repeat("<b>", levels)});
    LoadPlugin();  // BwApiPluginInit gives 1, on the host's own thread

    ASSERT_EQ(Render("Deep"), 0);
    const fs::path file = textures / L"VStitcher" / L"Deep.fbx";
    EXPECT_TRUE(Exists(file)) << "exported into the default folder the deep file names";
    EXPECT_TRUE(host.RunUntil([&] { return !Exists(file); }, 10s));
    EXPECT_TRUE(Notices().empty());
}

// A scene whose end tags hide in comments, and one far over the parse cap,
// each in a job of its own beside an ordinary job.
TEST_F(HostileXml, HostileScenesNeitherOutlastTheBudgetNorHoldUpAJobBeside) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"hidden-nesting:100000", L"Hidden");
    standins.SetRenderer(L"flat:1750000", L"Flat");  // some 54 MB
    LoadPlugin();
    const size_t peakBefore = PeakWorkingSet();
    const auto start = Clock::now();
    for (const char* garment : {"Hidden", "Flat", "Beside"}) EXPECT_EQ(Render(garment), 0) << garment;
    if (HasFailure()) return;  // a job that never started cannot be waited for

    // Each found at its first poll; the file goes after the pause that follows it.
    EXPECT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Beside")) && !Exists(FileOf("Hidden")); }, 8s))
        << ::testing::PrintToString(standins.TraceLines());
    // Over the cap: never parsed, so the model never arrives, and the budget ends the job.
    ASSERT_TRUE(host.RunUntil([&] { return !Notices().empty(); }, 30s));
    EXPECT_LT(Clock::now() - start, 25s);
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: VANTRIX IMPORT FAILED"});
    EXPECT_FALSE(Exists(FileOf("Flat")));
    EXPECT_EQ(TraceCount("published model \"Flat\""), 1u);
    // The stand-in library holds its reply and reads the scene file; the plug-in adds no tree of it.
    EXPECT_LT(PeakWorkingSet() - peakBefore, size_t{400} << 20);
}

}  // namespace
