// Where the trace log goes: "sceneapi.log" in the resource folder of the
// newest Vantrix 5 to 20, as the Status view asks it before the log is open
// and as the first statement opens it. The file stays open once it is open,
// so the opening comes last.
#include "log/log.h"
#include "lookup/installation_info.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Registers a valid installation of each version; the resource folder of each.
std::vector<fs::path> RegisterVersions(const vxtest::TempDir& dir, const std::vector<int>& versions) {
    std::vector<fs::path> resources;
    for (const int version : versions) {
        const fs::path root = dir.Path() / (L"Vantrix " + std::to_wstring(version));
        fs::create_directories(root / L"resources");
        vxtest::WriteFile(root / L"Vantrix.exe", "MZ");
        vxtest::Register({HKEY_CURRENT_USER, version, (root / L"Vantrix.exe").wstring(), (root / L"bin").wstring(),
                          (root / L"resources").wstring()});
        resources.push_back(root / L"resources");
    }
    return resources;
}

TEST(LogFolder, IsTheResourceFolderOfTheNewestVantrix5To20) {
    struct Case {
        const char* what;
        std::vector<int> versions;
        int chosen;  // the index in `versions` of the installation whose folder it is; -1: none
    };
    const Case cases[] = {
        {"only Vantrix 4", {4}, -1},   {"only Vantrix 5", {5}, 0}, {"only Vantrix 20", {20}, 0},
        {"only Vantrix 21", {21}, -1}, {"5 and 9", {5, 9}, 1},     {"4 and 5", {4, 5}, 1},
        {"20 and 21", {20, 21}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::RegistryScope registry;
        vxtest::TempDir dir{L"vxlogfolder"};
        const std::vector<fs::path> resources = RegisterVersions(dir, c.versions);
        vx::InstallationSurvey survey;
        const std::optional<std::wstring> path = vx::ProcessLogPath(survey);
        if (c.chosen < 0) {
            EXPECT_EQ(path, std::nullopt);
            continue;
        }
        EXPECT_EQ(path, (resources[c.chosen] / L"sceneapi.log").wstring());
    }

    SCOPED_TRACE("the first statement opens it there");
    vxtest::RegistryScope registry;
    vxtest::TempDir dir{L"vxlogfolder"};
    const fs::path log = RegisterVersions(dir, {5}).front() / L"sceneapi.log";
    FILE_LOG(vx::logINFO) << "the first line";
    const std::optional<std::string> written = vxtest::ReadFile(log);
    vx::InstallationSurvey survey;
    EXPECT_EQ(vx::ProcessLogPath(survey), log.wstring()) << "the open file";
    vx::CloseProcessLog();
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("INFO:  the first line"), std::string::npos) << *written;
}

}  // namespace
