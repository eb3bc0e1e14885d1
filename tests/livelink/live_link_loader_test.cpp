// Which file of an installation the live-link loader loads: the first of the
// names it tries that loads, kept for the life of the process, so each test
// runs in a process of its own.
#include "base/renderer_versions.h"
#include "livelink/vantrixlive_loader.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LiveLinkLoader : public testing::Test {
protected:
    // Installs the library under each of `names`, has the loader load it, and
    // says of each name whether that file is loaded now.
    std::vector<bool> LoadedOf(const std::vector<std::wstring>& names) {
        const auto at = vxtest::InstallStandInRenderer(dir, {.libraryNames = names});
        {
            const vx::LiveLinkHold lock;
            const auto [lowest, highest] = vx::kLiveLinkVersions;
            EXPECT_NE(vx::orv_get_query_api(lowest, highest), nullptr) << "a query object";
        }
        std::vector<bool> loaded;
        for (const std::wstring& name : names)
            loaded.push_back(::GetModuleHandleW((at.binFolder / name).c_str()) != nullptr);
        return loaded;
    }

    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vxloader"};
    vxtest::StandInScope standins;
};

TEST_F(LiveLinkLoader, LoadsTheFirstNameWhenOnlyItIsThere) {
    EXPECT_EQ(LoadedOf({L"orvvantrixlive6_32.so"}), std::vector<bool>{true});
}

TEST_F(LiveLinkLoader, KeepsTheFirstNameWhenBothAreThere) {
    EXPECT_EQ(LoadedOf({L"orvvantrixlive6_32.so", L"orvvantrixlive6_64.so"}), (std::vector<bool>{true, false}))
        << "the second is never loaded once the first has";
}

}  // namespace
