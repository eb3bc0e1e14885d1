// The Status view's facts as gathered from a real installation: here, whether
// each live-link file the loader would try is one it could load.
#include "base/text.h"
#include "base/utf8_path.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"
#include "window/status_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(StatusGather, ALiveLinkFileCountsOnlyWhenItIsAFile) {
    enum class At { Nothing, Folder, File };
    struct Case {
        const char* what;
        At first;  // what lies at the first name the loader tries, orvvantrixlive6_32.so
        bool exists;
    };
    const Case cases[] = {
        {"nothing", At::Nothing, false},
        {"a folder of that name", At::Folder, false},
        {"the library", At::File, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::RegistryScope registry;
        vxtest::TempDir dir{L"vxstatus"};
        std::vector<std::wstring> names = {L"orvvantrixlive6_64.so"};
        if (c.first == At::File) names.push_back(L"orvvantrixlive6_32.so");
        const auto at = vxtest::InstallStandInRenderer(dir, {.libraryNames = names});
        if (c.first == At::Folder) fs::create_directories(at.binFolder / L"orvvantrixlive6_32.so");

        const vx::StatusReport report = vx::GatherStatus();
        ASSERT_EQ(report.liveLinkFiles.size(), 2u);
        EXPECT_EQ(report.liveLinkFiles[0].path, vx::PathToUtf8(at.binFolder / L"orvvantrixlive6_32.so"));
        EXPECT_EQ(report.liveLinkFiles[0].exists, c.exists);
        EXPECT_EQ(report.liveLinkFiles[1].path, vx::PathToUtf8(at.binFolder / L"orvvantrixlive6_64.so"));
        EXPECT_TRUE(report.liveLinkFiles[1].exists);
    }
}

}  // namespace
