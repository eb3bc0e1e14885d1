// The plug-in under load and under hostile input, in the host simulator with
// the real DLL and the stand-in renderer.
#include "base/utf8_path.h"
#include "tests/e2e/e2e_support.h"

#include <algorithm>
#include <regex>
#include <set>

namespace {

using namespace e2e;

class Stress : public PluginInHost {};

TEST_F(Stress, SixteenRendersInQuickSuccessionEachEndWithTheirOwnOutcomeAndWholeLogLines) {
    const auto installed = vxtest::InstallStandInRenderer(dir);
    // Two jobs in three fail: a renderer that exits at once, or one that never shows the model.
    // The one that exits says it failed: with 0, while the others run, it would have handed its file to them.
    std::vector<std::string> garments, expected;
    for (int i = 0; i < 16; ++i) {
        garments.push_back("Garment " + std::to_string(i));
        if (i % 3 == 1) {
            standins.SetRenderer(L"exit:3", vx::Utf8ToWide(garments.back()));
            expected.push_back("Import failed with error: VANTRIX CLOSED BEFORE THE MODEL ARRIVED");
        }
        if (i % 3 == 2) {
            standins.SetRenderer(L"never", vx::Utf8ToWide(garments.back()));
            expected.push_back("Import failed with error: VANTRIX IMPORT FAILED");
        }
    }
    const size_t failing = expected.size();
    LoadPlugin();
    for (const auto& g : garments) EXPECT_EQ(Render(g), 0) << g;
    if (HasFailure()) return;  // a job that never started cannot be waited for

    ASSERT_TRUE(host.RunUntil([&] { return Notices().size() >= failing; }, 40s)) << Notices().size();
    host.RunUntil([] { return false; }, 1500ms);
    // In the order the jobs ended: the closed renderers' first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Notices(), expected);
    for (const auto& g : garments)
        EXPECT_FALSE(Exists(FileOf(g))) << g << "\n" << ::testing::PrintToString(standins.TraceLines());
    EXPECT_EQ(TraceCount(": -import"), 16u) << "one renderer per job";

    // Every line of the trace log whole: prefix, level, message, in one piece.
    const auto log = vxtest::ReadFile(installed.resourceFolder / L"sceneapi.log");
    ASSERT_TRUE(log);
    const std::regex line(R"([A-Za-z0-9_.]+:\d+ - \d\d:\d\d:\d\d\.\d{3} (DEBUG4|WARNING):  .*)");
    size_t lines = 0;
    for (size_t from = 0, nl; (nl = log->find('\n', from)) != std::string::npos; from = nl + 1, ++lines) {
        std::string l = log->substr(from, nl - from);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    }
    EXPECT_EQ(log->back(), '\n');
    EXPECT_GT(lines, 16u);
}

TEST_F(Stress, HostileGarmentNamesStayInsideTheChosenFolder) {
    // No renderer: each job ends at once with its notice, and removes its file.
    const std::string big(64 * 1024, 'A');
    const std::string names[] = {
        big,
        "bad\xFF\xFE utf8 \xC3",
        std::string("ctl\x01\x02\x1F\x7F end"),
        "..\\..\\..\\escape",
        "C:\\Windows\\Temp\\absolute",
        "\\\\server\\share\\unc",
        "CON",
        std::string("nul\0byte", 8),
    };
    LoadPlugin();
    const fs::path sandbox = dir.Path();
    auto listing = [&] {
        std::set<fs::path> all;
        for (auto it = fs::recursive_directory_iterator(sandbox, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            all.insert(it->path());
        return all;
    };
    const auto before = listing();
    for (const auto& name : names) {
        SCOPED_TRACE(::testing::Message() << "name #" << (&name - names));
        const size_t notices = Notices().size();
        const int32_t result = Render(name);
        // Either the host refused the export (and said so) or a job took the file.
        EXPECT_TRUE(host.RunUntil([&] { return Notices().size() > notices; }, 10s)) << result;
        if (Notices().size() <= notices) continue;
        if (result != 0)
            EXPECT_EQ(Notices().back().rfind("Export failed with error: ", 0), 0u);
        else
            EXPECT_EQ(Notices().back(), "Import failed with error: VANTRIX INSTALLATION NOT FOUND");
    }
    host.RunUntil([] { return false; }, 500ms);
    EXPECT_EQ(listing(), before) << "nothing was written, or left, anywhere";
    for (const auto& c : host.Calls("BwApiRenderExport3DObject")) {
        const std::string& request = c.args[1];
        const size_t at = request.find("\"path\":\"") + 8;
        const fs::path file = vx::Utf8Path(request.substr(at, request.find('"', at) - at));
        EXPECT_EQ(file.parent_path(), folder) << "exported into the chosen folder only";
    }
}

TEST_F(Stress, HostileSettingsRepliesAreRefusedPlainly) {
    // A default folder, so that an empty folder part is no match for it.
    vxtest::InstallStandInRenderer(
        dir, {.settingsXml = "<s><folders><textures_default>C:\\Nowhere</textures_default></folders></s>"});
    LoadPlugin();
    const std::string big(64 * 1024, 'x');
    const std::string replies[] = {
        "true:" + big,
        big,
        "true:C:\\\xFF\xFE\xC3",
        std::string("false:C:\\a\x01\x02\nb"),
        std::string("true:\0C:\\", 9),
        "true:" + folder.string() + std::string(1, '\x7F'),
    };
    ASSERT_EQ(host.SelectMenu(1), 0);
    for (const auto& reply : replies) {
        const size_t notices = Notices().size();
        EXPECT_EQ(host.RaiseHtmlEvent(7, 2, reply), 1) << reply.substr(0, 40);
        EXPECT_EQ(Notices().size(), notices + 1);
        EXPECT_EQ(Notices().back(), "Textures directory must be an exisiting directory");
        EXPECT_TRUE(host.WindowOpen(7));
    }
    // Nothing stored: the folder set up for the test is still the one in the registry.
    EXPECT_EQ(vxtest::GetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir")->text, folder.wstring());
    EXPECT_FALSE(vxtest::GetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"IncludeAvatar"));
}

}  // namespace
