// Where the exported file lies and who owns it, from end to end: the real
// plug-in DLL in the host simulator, the stand-in renderer, real time. The
// stand-in host reads the request as a strict JSON reader would.
#include "base/notices.h"
#include "export/render_command.h"
#include "tests/e2e/e2e_support.h"

#include <fstream>
#include <iterator>

namespace {

using namespace e2e;

class RenderFiles : public PluginInHost {};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(RenderFiles, AGarmentStillBeingSentIsNotExportedOverItsFile) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"delay:3000");
    LoadPlugin();
    ASSERT_EQ(Render("Dress"), 0);
    const fs::path file = FileOf("Dress");
    ASSERT_TRUE(Exists(file));

    // While the first job waits for its model, the same file is not written again.
    for (const char* again : {"Dress", "dress"}) {
        SCOPED_TRACE(again);
        EXPECT_EQ(Render(again), 3) << "a running job still owns the file; 1 would mean the user cancelled";
    }
    EXPECT_EQ(host.Calls("BwApiRenderExport3DObject").size(), 1u);
    const std::string stillSending = vx::StillSendingNotice("Dress");
    EXPECT_EQ(Notices(), (std::vector<std::string>{stillSending, stillSending}));

    // Once the job is over, the garment can be sent again.
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(file); }, 15s));
    host.RunUntil([] { return false; }, 500ms);
    ASSERT_EQ(Render("Dress"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(file); }, 15s));
    host.RunUntil([] { return false; }, 500ms);
    EXPECT_EQ(Notices().size(), 2u) << "both jobs succeeded silently";
    EXPECT_EQ(TraceCount(": -import"), 2u) << "one renderer per export";
    EXPECT_EQ(TraceCount("published model \"Dress\""), 2u);
}

// A relative default is no folder: the host's current folder would decide.
TEST_F(RenderFiles, ARelativeDefaultLeavesNothingToExportInto) {
    const std::string noFolder = "Textures directory must be an exisiting directory";
    struct Case {
        const char* texturesDefault;  // in the renderer's settings file
        const char* stored;           // the stored folder, or none
    };
    const Case cases[] = {
        {"tex", nullptr}, {".", nullptr}, {"D:", nullptr}, {"\\Tex", nullptr}, {"tex", "tex2"}, {"tex", "\\Tex"},
    };
    const fs::path current = dir.Path() / L"HostsCurrentFolder";
    fs::create_directories(current / L"tex" / L"VStitcher");
    fs::create_directories(current / L"tex2");
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(current.c_str()));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.texturesDefault) + " / " + (c.stored ? c.stored : "(none)"));
        vxtest::RegistryScope clean;
        if (c.stored) vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir", vx::Utf8ToWide(c.stored));
        vxtest::TempDir at(L"vxinst");
        vxtest::InstallStandInRenderer(
            at, {.settingsXml = std::string("<settings><folders><textures_default>") + c.texturesDefault +
                                "</textures_default></folders></settings>"});
        host.Reset();  // a host that has not loaded the plug-in yet
        EXPECT_TRUE(host.Load((vxtest::BinDir() / L"VantrixPlugin.dll").wstring()));
        EXPECT_EQ(host.Init(), 1);
        EXPECT_EQ(Render("Coat"), 1);
        const std::vector<std::string> notices = Notices();
        EXPECT_FALSE(notices.empty());
        if (!notices.empty()) {
            EXPECT_EQ(notices.back(), noFolder);
        }
        EXPECT_EQ(notices.size(), c.stored ? 2u : 1u) << "a stored folder is asked about first";
        EXPECT_TRUE(host.Calls("BwApiRenderExport3DObject").empty());
        EXPECT_EQ(host.Violations(), 0);
    }
    ::SetCurrentDirectoryW(old);
}

// A trace line holds the renderer's folder with each UTF-16 unit narrowed to
// its low byte, so U+4E00 puts a NUL into it; the line is written whole all the
// same. Unloading the plug-in lets go of the log.
TEST_F(RenderFiles, TheLogKeepsWholeLinesAndIsClosedWhenThePluginIsUnloaded) {
    const auto installed = vxtest::InstallStandInRenderer(dir, {.folder = L"Vantrix \u4E00 9"});
    LoadPlugin();
    ASSERT_EQ(Render("Dress"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Dress")); }, 10s));
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_TRUE(Notices().empty());

    const fs::path log = installed.resourceFolder / L"sceneapi.log";
    std::string narrowed;
    for (wchar_t c : installed.binFolder.wstring()) narrowed += static_cast<char>(c & 0xFF);
    EXPECT_NE(ReadBytes(log).find("DEBUG4:  " + narrowed + "\r\n"), std::string::npos) << ReadBytes(log);
    EXPECT_FALSE(vxtest::OpensExclusively(log)) << "open while the plug-in is loaded";

    host.Unload();
    // The worker lets go of the module last of all, just after its job.
    const auto deadline = Clock::now() + 5s;
    while (!vxtest::OpensExclusively(log) && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(vxtest::OpensExclusively(log));
}

}  // namespace
