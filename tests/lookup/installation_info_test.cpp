// The lookup against real registry layouts, with real files and folders behind
// the values, since a key only counts when its executable and resource folder exist.
#include "lookup/installation_info.h"
#include "base/unique_handle.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Flaw {
    None,
    MissingBinFile,      // BinName names no file
    ResourceIsFile,      // ResourceFolder names a file, not a folder
    UnexpandedResource,  // ResourceFolder "%TEMP%" as REG_EXPAND_SZ: used as stored, so no folder
    ExpandSzTypes,       // valid texts stored as REG_EXPAND_SZ: the type is ignored
    NoBinFolder,         // no BinFolder value
    LongBinName,         // a 300-character BinName naming an existing file
    RelativeBinName,     // BinName "renderer.exe", which the current folder holds
    // A ResourceFolder that is a folder seen from the current folder and drive:
    RelativeResource,       // "res"
    RootRelativeResource,   // "\<name>", at the root of the current drive
    DriveRelativeResource,  // "C:res", the current drive named
    RelativeBinFolder,      // BinFolder "bin", which the current folder holds
    LongBinFolder,          // a BinFolder `units` UTF-16 units long and its terminator
    UnterminatedBinFolder,  // the same without the terminator
};

// What the final read of a value holds; a value that does not fit is none.
constexpr size_t kFinalReadBytes = 520;

struct Install {
    HKEY hive;
    int version;
    Flaw flaw = Flaw::None;
    const wchar_t* keyName = nullptr;  // instead of "Vantrix <version>"
    size_t units = 0;                  // LongBinFolder, UnterminatedBinFolder
};

struct MakerValue {
    HKEY hive;
    const wchar_t* name;
    std::wstring value;
};

struct LookupCase {
    const char* name;
    std::vector<Install> installs;
    std::vector<MakerValue> maker;
    int minVersion, maxVersion;
    HKEY expectedHive;  // null: nothing is found
    int expectedVersion;
};

const HKEY CU = HKEY_CURRENT_USER;
const HKEY LM = HKEY_LOCAL_MACHINE;

std::wstring ActivePath(int version) {
    return L"C:\\Program Files\\Orvane\\Vantrix " + std::to_wstring(version) + L"\\";
}

// The same, `units` UTF-16 units long: blanks before the number, which the version skips.
std::wstring ActivePath(int version, size_t units) {
    const std::wstring head = L"C:\\Program Files\\Orvane\\Vantrix", tail = std::to_wstring(version) + L"\\";
    return head + std::wstring(units - head.size() - tail.size(), L' ') + tail;
}

// The value as `units` UTF-16 units with no terminator after them.
void SetUnterminatedValue(HKEY hive, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    // A NUL right after the bytes would be stored with them, as if counted.
    const std::wstring stored = text + L'!';
    vx::UniqueHKey k;
    ASSERT_EQ(::RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.data()),
                               static_cast<DWORD>(text.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The texts registered for one installation, as the lookup should hand them back.
struct Registered {
    std::wstring binName, binFolder, resourceFolder;
};

class InstallationLookup : public testing::Test {
protected:
    Registered Add(const Install& in) {
        const fs::path dir = temp_.Path() / ((in.hive == CU ? L"cu-" : L"lm-") + std::to_wstring(in.version) + L"-" +
                                             std::to_wstring(++added_));
        fs::create_directories(dir / L"res");
        Registered r{(dir / L"renderer.exe").wstring(), (dir / L"bin").wstring(), (dir / L"res").wstring()};
        if (in.flaw == Flaw::LongBinName) {
            // The long-path prefix lets the file be made and opened beyond MAX_PATH.
            const std::wstring longDir = L"\\\\?\\" + dir.wstring() + L"\\";
            r.binName = longDir + std::wstring(300 - longDir.size(), L'r');
        }
        if (in.flaw == Flaw::RelativeBinName) {
            // Would open from the current folder, the host's whichever it is at the time.
            vxtest::WriteFile(r.binName, "MZ");
            ::SetCurrentDirectoryW(dir.c_str());
            r.binName = L"renderer.exe";
        }
        if (in.flaw != Flaw::MissingBinFile) vxtest::WriteFile(r.binName, "MZ");
        if (in.flaw == Flaw::ResourceIsFile) {
            r.resourceFolder = (dir / L"res.txt").wstring();
            vxtest::WriteFile(r.resourceFolder, "not a folder");
        }
        if (in.flaw == Flaw::UnexpandedResource) r.resourceFolder = L"%TEMP%";
        if (in.flaw == Flaw::RelativeResource || in.flaw == Flaw::DriveRelativeResource ||
            in.flaw == Flaw::RelativeBinFolder) {
            fs::create_directories(dir / L"bin");
            ::SetCurrentDirectoryW(dir.c_str());
        }
        if (in.flaw == Flaw::RelativeResource) r.resourceFolder = L"res";
        if (in.flaw == Flaw::DriveRelativeResource) r.resourceFolder = dir.root_name().wstring() + L"res";
        if (in.flaw == Flaw::RootRelativeResource) {
            rootFolder_ = dir.root_path() / (L"vxlookup-res-" + std::to_wstring(::GetCurrentProcessId()));
            fs::create_directories(rootFolder_);
            ::SetCurrentDirectoryW(dir.c_str());
            r.resourceFolder = L"\\" + rootFolder_.filename().wstring();
        }
        // Registered relative; looked up, no folder.
        const std::wstring binFolderValue = in.flaw == Flaw::RelativeBinFolder ? L"bin" : r.binFolder;
        if (in.flaw == Flaw::NoBinFolder || in.flaw == Flaw::RelativeBinFolder) r.binFolder.clear();
        const bool longBinFolder = in.flaw == Flaw::LongBinFolder || in.flaw == Flaw::UnterminatedBinFolder;
        // Never opened, so it need not exist; named in full.
        if (longBinFolder) r.binFolder = L"C:\\" + std::wstring(in.units - 3, L'b');

        const std::wstring key =
            std::wstring(L"SOFTWARE\\Orvane\\") + (in.keyName ? in.keyName : L"Vantrix " + std::to_wstring(in.version));
        const bool expandable = in.flaw == Flaw::UnexpandedResource || in.flaw == Flaw::ExpandSzTypes;
        vxtest::SetRegValue(in.hive, key, L"BinName", r.binName,
                            in.flaw == Flaw::ExpandSzTypes ? REG_EXPAND_SZ : REG_SZ);
        if (in.flaw == Flaw::UnterminatedBinFolder)
            SetUnterminatedValue(in.hive, key, L"BinFolder", r.binFolder);
        else if (longBinFolder)
            vxtest::SetRegValue(in.hive, key, L"BinFolder", r.binFolder);
        else if (in.flaw != Flaw::NoBinFolder)
            vxtest::SetRegValue(in.hive, key, L"BinFolder", binFolderValue);
        const size_t storedBytes = (in.flaw == Flaw::LongBinFolder ? in.units + 1 : in.units) * sizeof(wchar_t);
        if (longBinFolder && storedBytes > kFinalReadBytes) r.binFolder.clear();
        vxtest::SetRegValue(in.hive, key, L"ResourceFolder", r.resourceFolder, expandable ? REG_EXPAND_SZ : REG_SZ);
        return r;
    }

    void TearDown() override {
        ::SetCurrentDirectoryW(startFolder_.c_str());
        std::error_code ec;
        if (!rootFolder_.empty()) fs::remove_all(rootFolder_, ec);
    }

    const fs::path startFolder_ = fs::current_path();
    fs::path rootFolder_;  // made at a drive's root, so removed at the end
    vxtest::RegistryScope registry_;
    vxtest::TempDir temp_{L"vxlookup"};
    int added_ = 0;
};

TEST_F(InstallationLookup, ChoosesTheBestValidInstallation) {
    const LookupCase cases[] = {
        {"only the machine's hive", {{LM, 9}}, {}, 8, 20, LM, 9},
        {"higher version wins across hives", {{CU, 9}, {LM, 10}}, {}, 8, 20, LM, 10},
        {"higher version wins across hives (user)", {{CU, 10}, {LM, 9}}, {}, 8, 20, CU, 10},
        {"the user's hive wins a tie", {{LM, 9}, {CU, 9}}, {}, 8, 20, CU, 9},
        {"active path beats a newer key",
         {{CU, 9}, {CU, 10}},
         {{CU, L"VantrixActivePath", ActivePath(9)}},
         8,
         20,
         CU,
         9},
        {"active path in another hive loses to a higher version",
         {{CU, 9}, {LM, 10}},
         {{CU, L"VantrixActivePath", ActivePath(9)}},
         8,
         20,
         LM,
         10},
        {"version value names the key", {{CU, 10}, {CU, 11}}, {{CU, L"VantrixVersion", L"Vantrix 10"}}, 8, 20, CU, 10},
        {"active path out of range: version value",
         {{CU, 9}, {CU, 10}, {CU, 11}},
         {{CU, L"VantrixActivePath", ActivePath(9)}, {CU, L"VantrixVersion", L"Vantrix 10"}},
         10,
         20,
         CU,
         10},
        {"both out of range: scan",
         {{CU, 9}, {CU, 10}, {CU, 12}},
         {{CU, L"VantrixActivePath", ActivePath(12)}, {CU, L"VantrixVersion", L"Vantrix 12"}},
         8,
         11,
         CU,
         10},
        // Accepted with version 0, this key would win the hive and then lose to "nothing".
        {"version value without a number is rejected",
         {{CU, 10}, {CU, 99, Flaw::None, L"Vantrix X"}},
         {{CU, L"VantrixVersion", L"Vantrix X"}},
         -5,
         20,
         CU,
         10},
        {"invalid active key: scan",
         {{CU, 9, Flaw::MissingBinFile}, {CU, 10}},
         {{CU, L"VantrixActivePath", ActivePath(9)}},
         8,
         20,
         CU,
         10},
        {"invalid keys are skipped",
         {{CU, 11, Flaw::MissingBinFile}, {CU, 10, Flaw::ResourceIsFile}, {CU, 9}},
         {},
         8,
         20,
         CU,
         9},
        {"values are not expanded", {{CU, 10, Flaw::UnexpandedResource}, {LM, 9}}, {}, 8, 20, LM, 9},
        {"value type is ignored", {{CU, 9, Flaw::ExpandSzTypes}}, {}, 8, 20, CU, 9},
        {"no BinFolder value", {{CU, 9, Flaw::NoBinFolder}}, {}, 8, 20, CU, 9},
        {"300-character BinName", {{CU, 9, Flaw::LongBinName}}, {}, 8, 20, CU, 9},
        // The final read holds 520 bytes, the first reads 2048; a value that does not fit is none.
        {"259-unit BinFolder", {{CU, 9, Flaw::LongBinFolder, nullptr, 259}}, {}, 8, 20, CU, 9},
        {"260-unit BinFolder", {{CU, 9, Flaw::LongBinFolder, nullptr, 260}}, {}, 8, 20, CU, 9},
        {"261-unit BinFolder", {{CU, 9, Flaw::LongBinFolder, nullptr, 261}}, {}, 8, 20, CU, 9},
        // Read as stored: a text that fills the bytes without a terminator is whole.
        {"260-unit BinFolder without a terminator",
         {{CU, 9, Flaw::UnterminatedBinFolder, nullptr, 260}},
         {},
         8,
         20,
         CU,
         9},
        {"261-unit BinFolder without a terminator",
         {{CU, 9, Flaw::UnterminatedBinFolder, nullptr, 261}},
         {},
         8,
         20,
         CU,
         9},
        {"1023-unit active path", {{CU, 9}, {CU, 10}}, {{CU, L"VantrixActivePath", ActivePath(9, 1023)}}, 8, 20, CU, 9},
        {"1024-unit active path: the scan",
         {{CU, 9}, {CU, 10}},
         {{CU, L"VantrixActivePath", ActivePath(9, 1024)}},
         8,
         20,
         CU,
         10},
        {"1025-unit active path: the scan",
         {{CU, 9}, {CU, 10}},
         {{CU, L"VantrixActivePath", ActivePath(9, 1025)}},
         8,
         20,
         CU,
         10},
        {"a relative BinName is skipped", {{CU, 10, Flaw::RelativeBinName}, {LM, 9}}, {}, 8, 20, LM, 9},
        {"a relative active key: the version value",
         {{CU, 10, Flaw::RelativeBinName}, {CU, 9}},
         {{CU, L"VantrixActivePath", ActivePath(10)}, {CU, L"VantrixVersion", L"Vantrix 9"}},
         8,
         20,
         CU,
         9},
        // Each of these would be a folder seen from the current one, whose settings
        // file would then choose where garments go and where the log is written.
        {"a relative ResourceFolder is skipped", {{CU, 10, Flaw::RelativeResource}, {LM, 9}}, {}, 8, 20, LM, 9},
        {"a root-relative ResourceFolder is skipped",
         {{CU, 10, Flaw::RootRelativeResource}, {CU, 9}},
         {},
         8,
         20,
         CU,
         9},
        {"a drive-relative active key: the scan",
         {{CU, 10, Flaw::DriveRelativeResource}, {CU, 9}},
         {{CU, L"VantrixActivePath", ActivePath(10)}},
         8,
         20,
         CU,
         9},
        {"a relative BinFolder: no folder, but the version", {{CU, 9, Flaw::RelativeBinFolder}}, {}, 8, 20, CU, 9},
        {"keys named nearly like version keys are not scanned",
         {{CU, 9},
          {CU, 11, Flaw::None, L"Vantrix 011"},
          {CU, 12, Flaw::None, L"Vantrix +12"},
          {CU, 13, Flaw::None, L"vantrix 13"}},
         {},
         8,
         20,
         CU,
         13},
        {"only out of range", {{CU, 10}, {LM, 7}}, {}, 8, 9, nullptr, 0},
        {"a range of one version", {{CU, 9}, {CU, 10}, {LM, 8}}, {}, 9, 9, CU, 9},
        {"a wide range over many keys",
         {{CU, 9},
          {CU, 10, Flaw::MissingBinFile},
          {CU, 11, Flaw::ResourceIsFile},
          {CU, 12, Flaw::MissingBinFile},
          {LM, 8},
          {LM, 11}},
         {},
         10,
         12,
         LM,
         11},
        // Few keys for a wide range: listed rather than tried one by one.
        {"a wide range lists its keys and skips those outside it", {{CU, 21}, {CU, 7}, {LM, 9}}, {}, 8, 20, LM, 9},
        {"nothing registered", {}, {}, 5, 20, nullptr, 0},
        {"minVersion above maxVersion",
         {{CU, 9}},
         {{CU, L"VantrixActivePath", ActivePath(9)}, {CU, L"VantrixVersion", L"Vantrix 9"}},
         10,
         8,
         nullptr,
         0},
    };
    const auto& info = vx::InstallationInfo::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::RegistryScope clean;
        std::map<std::pair<HKEY, int>, std::pair<Registered, Flaw>> registered;
        for (const auto& in : c.installs) registered[{in.hive, in.version}] = {Add(in), in.flaw};
        for (const auto& m : c.maker) vxtest::SetMakerValue(m.hive, m.name, m.value);

        const auto found = info.GetBinFolder({c.minVersion, c.maxVersion});
        const int version = found ? found->version : -77;
        const std::wstring binFolder = found ? found->folder.value_or(L"") : L"";
        const std::wstring binName = info.GetBinName({c.minVersion, c.maxVersion}).value_or(L"");
        const std::wstring resourceFolder = info.GetResourceFolder({c.minVersion, c.maxVersion}).value_or(L"");
        // One survey asks all three, in another order, and names the hive as well.
        {
            vx::InstallationSurvey survey;
            const auto folderChosen = survey.BinFolder({c.minVersion, c.maxVersion});
            const auto resourceChosen = survey.ResourceFolder({c.minVersion, c.maxVersion});
            const auto nameChosen = survey.BinName({c.minVersion, c.maxVersion});
            for (const auto* chosen : {&nameChosen, &folderChosen, &resourceChosen}) {
                EXPECT_EQ(chosen->has_value(), c.expectedHive != nullptr);
                if (!chosen->has_value() || !c.expectedHive) continue;
                EXPECT_EQ((*chosen)->version, c.expectedVersion);
                EXPECT_EQ((*chosen)->forAllUsers, c.expectedHive == LM);
            }
            EXPECT_EQ(nameChosen ? nameChosen->value.value_or(L"") : L"", binName);
            EXPECT_EQ(folderChosen ? folderChosen->value.value_or(L"") : L"", binFolder);
            EXPECT_EQ(resourceChosen ? resourceChosen->value.value_or(L"") : L"", resourceFolder);
        }
        if (!c.expectedHive) {
            EXPECT_EQ(version, -77);
            EXPECT_EQ(binFolder, L"");
            EXPECT_EQ(binName, L"");
            EXPECT_EQ(resourceFolder, L"");
            continue;
        }
        const auto& [want, flaw] = registered.at({c.expectedHive, c.expectedVersion});
        EXPECT_EQ(version, c.expectedVersion);
        EXPECT_EQ(binFolder, want.binFolder);
        // Fits the 2048 bytes of the validation but not the 520 of the final read.
        EXPECT_EQ(binName, flaw == Flaw::LongBinName ? L"" : want.binName);
        EXPECT_EQ(resourceFolder, want.resourceFolder);
    }
}

// Every key a call opens is closed before it returns.
TEST_F(InstallationLookup, LeavesNoKeyOpen) {
    const auto first = vxtest::NextHandleValues();
    vx::UniqueHKey leaked;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE", 0, KEY_READ, leaked.put());
    const bool telling = vxtest::NextHandleValues() != first;
    leaked.reset();
    if (!telling) GTEST_SKIP() << "handle values do not show a key left open here";

    Add({CU, 9});
    Add({LM, 10, Flaw::MissingBinFile});
    Add({LM, 8});
    vxtest::SetMakerValue(CU, L"VantrixActivePath", ActivePath(9));
    vxtest::SetMakerValue(CU, L"VantrixVersion", L"Vantrix 9");
    vxtest::SetMakerValue(LM, L"VantrixVersion", L"Vantrix 10");
    const auto& info = vx::InstallationInfo::Instance();
    int version = 0;
    const auto before = vxtest::NextHandleValues();
    for (int i = 0; i < 20; ++i) {
        {
            vx::InstallationSurvey survey;
            survey.BinName({5, 20});
            survey.BinFolder({8, 9});
            survey.ResourceFolder({11, 20});
        }
        info.GetBinName({5, 20});
        if (const auto found = info.GetBinFolder({5, 20})) version = found->version;
        info.GetResourceFolder({8, 9});
        info.GetResourceFolder({11, 20});
        const auto after = vxtest::NextHandleValues();
        EXPECT_EQ(after, before) << "after call round " << i;
        if (after != before) break;  // a key left open shows in every later round too
    }
    EXPECT_EQ(version, 9);
}

}  // namespace
