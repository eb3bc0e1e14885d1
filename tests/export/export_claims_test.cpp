// The claims on exported files: a file has one job at a time, whatever name
// it is given.
#include "export/export_claims.h"
#include "base/text.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// What a claim came to, in a text to compare: "claimed", or whose job holds the file.
std::string Outcome(const vx::ExportClaim& claim) { return claim ? "claimed" : "held by " + claim.holder; }

TEST(ExportClaims, OneFileHasOneClaimWhateverItsSpelling) {
    ASSERT_EQ(Outcome(vx::ClaimExportFile("C:/Textures/Dress.fbx", "Dress")), "claimed");
    const char* sameFile[] = {"C:/Textures/Dress.fbx", "c:\\textures\\DRESS.FBX", "C:/Textures/sub/../Dress.fbx",
                              "C:\\Textures\\.\\Dress.fbx", "C:/Textures//Dress.fbx"};
    for (const char* other : sameFile) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Outcome(vx::ClaimExportFile(other, "dress")), "held by Dress")
            << "refused, naming the job that holds it";
    }
    for (const char* other : {"C:/Textures/Dress2.fbx", "C:/Other/Dress.fbx", "D:/Textures/Dress.fbx"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Outcome(vx::ClaimExportFile(other, "x")), "claimed");
        vx::ReleaseExportFile(other);
    }
    // Only the text the claim was taken with releases it.
    vx::ReleaseExportFile("c:\\textures\\DRESS.FBX");
    EXPECT_EQ(Outcome(vx::ClaimExportFile("C:/Textures/Dress.fbx", "Dress")), "held by Dress");
    vx::ReleaseExportFile("C:/Textures/Dress.fbx");
    EXPECT_EQ(Outcome(vx::ClaimExportFile("C:/Textures/Dress.fbx", "Dress")), "claimed");
    vx::ReleaseExportFile("C:/Textures/Dress.fbx");
}

// "C:" alone names the drive's current folder, not its root: a file in the
// root is another file than one of the same name in the current folder.
TEST(ExportClaims, AFileInADrivesRootIsNotOneInItsCurrentFolder) {
    vxtest::TempDir dir{L"vxroot"};
    wchar_t before[MAX_PATH] = {};
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
    const std::wstring root = dir.Path().root_name().wstring() + L"\\";
    const std::wstring name = L"vxroot-" + std::to_wstring(::GetCurrentProcessId()) + L".fbx";
    const std::string inRoot = vx::WideToUtf8(root + name);
    const std::string inCurrent = vx::WideToUtf8((dir.Path() / name).wstring());
    for (const auto& [first, second] : {std::pair{inRoot, inCurrent}, std::pair{inCurrent, inRoot}}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(Outcome(vx::ClaimExportFile(first, "First")), "claimed");
        EXPECT_EQ(Outcome(vx::ClaimExportFile(second, "Second")), "claimed");
        vx::ReleaseExportFile(first);
        vx::ReleaseExportFile(second);
    }
    ::SetCurrentDirectoryW(before);
}

std::string Slashed(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return vx::WideToUtf8(path);
}

// The folder under another drive letter: a substituted drive on Windows; under
// Wine, whose drives are links in the prefix that DefineDosDevice does not make,
// the drive of the Unix root.
class OtherDrive {
public:
    explicit OtherDrive(const fs::path& folder) : folder_(folder) {
        std::error_code ec;
        for (wchar_t letter = L'Q'; letter <= L'Y' && root_.empty(); ++letter) {
            const std::wstring drive{letter, L':'};
            if (::GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
            if (!::DefineDosDeviceW(0, drive.c_str(), folder.c_str())) continue;
            if (fs::is_directory(drive + L"\\", ec)) {
                defined_ = drive;
                root_ = drive + L"\\";
            } else {
                ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(), folder.c_str());
            }
            break;
        }
        using UnixName = char*(CDECL*)(const wchar_t*);
        const auto unixName = reinterpret_cast<UnixName>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
        if (root_.empty() && unixName) {
            if (char* name = unixName(folder.c_str())) {
                std::wstring path = L"Z:" + vx::Utf8ToWide(name);
                ::HeapFree(::GetProcessHeap(), 0, name);
                std::replace(path.begin(), path.end(), L'/', L'\\');
                if (fs::is_directory(path, ec)) root_ = path;
            }
        }
    }
    ~OtherDrive() {
        if (!defined_.empty())
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, defined_.c_str(), folder_.c_str());
    }
    OtherDrive(const OtherDrive&) = delete;
    OtherDrive& operator=(const OtherDrive&) = delete;
    // Empty when no other drive letter could be made.
    const std::wstring& Folder() const { return root_; }

private:
    fs::path folder_;
    std::wstring defined_, root_;
};

// Every other name Windows has for a folder names the same files, so it must
// meet the claim of a job still sending one of them.
TEST(ExportClaims, OneFolderUnderEveryNameItHas) {
    vxtest::TempDir dir{L"vxclaims"};
    const fs::path folder = dir.Path() / L"A rather long textures folder";
    const fs::path sibling = dir.Path() / L"A rather long textures folder 2";
    fs::create_directories(folder);
    fs::create_directories(sibling);
    const std::wstring longName = folder.wstring();

    wchar_t shortBuffer[MAX_PATH] = {};
    const DWORD shortUnits = ::GetShortPathNameW(longName.c_str(), shortBuffer, MAX_PATH);
    const std::wstring shortName(shortBuffer, shortUnits < MAX_PATH ? shortUnits : 0);
    ASSERT_NE(shortName, L"") << "no short name for " << vx::WideToUtf8(longName);
    ASSERT_NE(shortName, longName) << "this volume keeps no short names";
    const OtherDrive otherDrive(folder);
    ASSERT_NE(otherDrive.Folder(), L"") << "no other drive letter could be made";
    ASSERT_NE(::towupper(otherDrive.Folder()[0]), ::towupper(longName[0]));

    // As the render command builds it, "/" the only separator.
    const std::string claimed = Slashed(longName) + "/Dress.fbx";
    struct Case {
        const char* what;
        std::string file;
        bool held;
    };
    const Case cases[] = {
        {"the same text", claimed, true},
        {"the short name", Slashed(shortName) + "/Dress.fbx", true},
        {"the short name, backslashes", vx::WideToUtf8(shortName) + "\\DRESS.fbx", true},
        {"the long-path prefix", vx::WideToUtf8(L"\\\\?\\" + longName) + "\\Dress.fbx", true},
        {"the long-path prefix, slashed", Slashed(L"\\\\?\\" + longName) + "/Dress.fbx", true},
        {"the prefix and the short name", vx::WideToUtf8(L"\\\\?\\" + shortName) + "\\dress.FBX", true},
        {"another drive letter", Slashed(otherDrive.Folder()) + "/Dress.fbx", true},
        {"another file in the folder", Slashed(longName) + "/Dress2.fbx", false},
        {"another file, the short name", Slashed(shortName) + "/Coat.fbx", false},
        {"the same name in another folder", Slashed(sibling.wstring()) + "/Dress.fbx", false},
        {"the same name in the folder above", Slashed(dir.Path().wstring()) + "/Dress.fbx", false},
    };
    ASSERT_EQ(Outcome(vx::ClaimExportFile(claimed, "Dress")), "claimed");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.file);
        if (c.held) {
            EXPECT_EQ(Outcome(vx::ClaimExportFile(c.file, "x")), "held by Dress");
            if (c.file == claimed) continue;
            // Another spelling's text releases nothing: the job's claim stays.
            vx::ReleaseExportFile(c.file);
            EXPECT_EQ(Outcome(vx::ClaimExportFile(claimed, "x")), "held by Dress");
        } else {
            EXPECT_EQ(Outcome(vx::ClaimExportFile(c.file, "x")), "claimed");
            EXPECT_EQ(Outcome(vx::ClaimExportFile(c.file, "y")), "held by x") << "claimed once";
            vx::ReleaseExportFile(c.file);
        }
    }
    // The job's own text frees its file under every name.
    vx::ReleaseExportFile(claimed);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("after the release: ") + c.what);
        EXPECT_EQ(Outcome(vx::ClaimExportFile(c.file, "x")), "claimed");
        vx::ReleaseExportFile(c.file);
    }
}

}  // namespace

namespace {

// The file's own 8.3 name ("SUMM~CHM.FBX" under Wine), its folder as given.
std::wstring ShortFileName(const fs::path& file) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD units = ::GetShortPathNameW(file.c_str(), buffer, MAX_PATH);
    if (units == 0 || units >= MAX_PATH) return {};
    return fs::path(buffer).filename().wstring();
}

// A garment named after another's short name exports to that other file: while
// its job runs, the short name must meet the claim, whichever came first.
TEST(ExportClaims, AFileUnderItsOwnShortName) {
    vxtest::TempDir dir{L"vxclaims"};
    const fs::path longFile = dir.Path() / L"Summer Dress Long.fbx";
    const fs::path otherFile = dir.Path() / L"Summer Dress Longer.fbx";
    vxtest::WriteFile(longFile, "Kaydara FBX Binary  ");
    vxtest::WriteFile(otherFile, "Kaydara FBX Binary  ");
    const std::wstring shortName = ShortFileName(longFile);
    ASSERT_NE(shortName, L"");
    ASSERT_NE(shortName, longFile.filename().wstring()) << "this volume keeps no short names";
    ASSERT_NE(ShortFileName(otherFile), shortName);

    const std::string longPath = Slashed(longFile.wstring());
    const std::string shortPath = Slashed((dir.Path() / shortName).wstring());
    const std::string otherPath = Slashed(otherFile.wstring());
    struct Case {
        const char* what;
        std::string first, second;
        bool writtenBetween;  // the first claim's file is written (exported) only after it
        bool held;
    };
    const Case cases[] = {
        {"the long name claimed, then exported", longPath, shortPath, true, true},
        {"the long name claimed over an old file", longPath, shortPath, false, true},
        {"the short name claimed first", shortPath, longPath, false, true},
        {"the short name in capitals", longPath,
         vx::WideToUtf8(dir.Wide() + L"\\") + "summ" + vx::WideToUtf8(shortName.substr(4)), false, true},
        {"another file's long name", shortPath, otherPath, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.first + " then " + c.second);
        std::error_code ec;
        if (c.writtenBetween) fs::remove(longFile, ec);
        ASSERT_EQ(Outcome(vx::ClaimExportFile(c.first, "First")), "claimed");
        if (c.writtenBetween) vxtest::WriteFile(longFile, "Kaydara FBX Binary  ");
        const vx::ExportClaim second = vx::ClaimExportFile(c.second, "Second");
        EXPECT_EQ(Outcome(second), c.held ? "held by First" : "claimed");
        if (second) vx::ReleaseExportFile(c.second);
        vx::ReleaseExportFile(c.first);
        EXPECT_EQ(Outcome(vx::ClaimExportFile(c.second, "Second")), "claimed") << "free once the job ends";
        vx::ReleaseExportFile(c.second);
    }
}

}  // namespace
