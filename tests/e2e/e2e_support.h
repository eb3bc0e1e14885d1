// A stand-in VStitcher with the real plug-in DLL loaded, and a stand-in Vantrix.
#pragma once

#include "base/text.h"
#include "standins/host/host_simulator.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline const std::wstring kSettingsKey = L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher";

// Fixture for tests that drive the plug-in through the host simulator. SetUp only prepares the
// textures folder and its registry value, so a test can still set up the renderer before it calls
// LoadPlugin.
class PluginInHost : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder, ec);
        vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir", folder.wstring());
    }
    // Runs after a failed ASSERT in the body too, while the host still exists.
    void TearDown() override { EXPECT_EQ(host.Violations(), 0); }

    // Loads the plug-in as the host does; call after the renderer is installed.
    void LoadPlugin() {
        // A failed ASSERT leaves only this helper; the test body carries on.
        ASSERT_TRUE(host.Load((vxtest::BinDir() / L"VantrixPlugin.dll").wstring()));
        ASSERT_EQ(host.Init(), 1);
    }
    fs::path FileOf(const std::string& garment) const { return folder / vx::Utf8ToWide(garment + ".fbx"); }
    int32_t Render(const std::string& garment) {
        host.SetGarmentName(garment);
        // No result becomes -1000, so a comparison with 0 fails.
        return host.SelectMenu(0).value_or(-1000);
    }
    bool Exists(const fs::path& p) const {
        // With an error code the query does not throw; an error reads as absent.
        std::error_code e;
        return fs::exists(p, e);
    }
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& c : host.Calls("BwApiWndMessageBox")) texts.push_back(c.args[0]);
        return texts;
    }
    size_t TraceCount(const std::string& part) const {
        size_t n = 0;
        // Adds 0 or 1, so a line holding the part twice counts once.
        for (const auto& line : standins.TraceLines()) n += line.find(part) != std::string::npos;
        return n;
    }

    // Members are destroyed in reverse order: the host goes first, the registry scope last. The
    // folder is built from dir and must stay below it.
    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vxe2e"};
    vxtest::StandInScope standins{30000};
    std::error_code ec;
    fs::path folder = dir.Path() / L"Textures";
    standin::HostSimulator host;
};

}  // namespace e2e
