// The default textures folder, read from real renderer settings files.
#include "settings/default_textures_dir.h"
#include "tests/support/support.h"
#include "win/text.h"

#include <gtest/gtest.h>

namespace {

// Puts an empty sibling ahead of the folders element, so the reader has to find it by name and not
// by position. The children go in unescaped, which lets a case pass broken markup on purpose.
std::string InFolders(const std::string& children) {
    return "<Settings><general/><folders>" + children + "</folders></Settings>";
}

// An empty expected text means that the file yields no default folder.
struct FileCase {
    const char* what;
    std::string xml;
    std::string expected;
};

TEST(DefaultTexturesDir, FromTheRenderersSettingsFile) {
    // Backslashes become forward slashes, a separator is added where one is lacking, and VStitcher
    // is appended; a resource root gets Textures first, so D:\Res gives D:/Res/Textures/VStitcher.
    // A bare "D:" gets no separator, which leaves the path relative to that drive's current
    // folder. The presence of textures_default decides, not its content: an empty one gives empty
    // text even beside a usable resource root. Broken XML gives empty text too, never the part
    // read before the error.
    const FileCase cases[] = {
        {"textures_default", InFolders(R"(<textures_default>D:\Assets\Tex</textures_default>)"),
         "D:/Assets/Tex/VStitcher"},
        {"resource root ending in a separator",
         InFolders(R"(<resource_root_folder>D:\Res\</resource_root_folder>)"), "D:/Res/Textures/VStitcher"},
        {"resource root without one", InFolders(R"(<resource_root_folder>D:\Res</resource_root_folder>)"),
         "D:/Res/Textures/VStitcher"},
        {"ending in a forward slash", InFolders("<textures_default>D:/Tex/</textures_default>"), "D:/Tex/VStitcher"},
        {"bare drive", InFolders("<resource_root_folder>D:</resource_root_folder>"), "D:Textures/VStitcher"},
        {"textures_default wins, wherever it stands",
         InFolders(R"(<resource_root_folder>D:\Res</resource_root_folder><textures_default>E:\Tex</textures_default>)"),
         "E:/Tex/VStitcher"},
        {"empty textures_default, no fallback",
         InFolders(R"(<textures_default></textures_default><resource_root_folder>D:\Res</resource_root_folder>)"),
         ""},
        {"self-closed textures_default", InFolders("<textures_default/>"), ""},
        {"any root name, after a declaration and a comment",
         "<?xml version=\"1.0\"?><!-- renderer -->\r\n<Whatever>\r\n <folders>\r\n  "
         "<textures_default>D:\\T</textures_default>\r\n </folders>\r\n</Whatever>\r\n",
         "D:/T/VStitcher"},
        {"folders deeper down", "<S><x><folders><textures_default>D:\\T</textures_default></folders></x></S>", ""},
        {"neither element", InFolders("<other>D:\\T</other>"), ""},
        {"no folders", "<Settings><textures_default>D:\\T</textures_default></Settings>", ""},
        {"UTF-8 text, declared",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
             InFolders("<textures_default>D:\\Jos\xC3\xA9\\\xE7\xBA\xB9\xE7\x90\x86</textures_default>"),
         "D:/Jos\xC3\xA9/\xE7\xBA\xB9\xE7\x90\x86/VStitcher"},
        {"UTF-8 text after a byte-order mark",
         "\xEF\xBB\xBF" + InFolders("<textures_default>D:\\Jos\xC3\xA9</textures_default>"),
         "D:/Jos\xC3\xA9/VStitcher"},
        {"UTF-8 text, undeclared", InFolders("<textures_default>D:\\\xE7\xBA\xB9\xE7\x90\x86</textures_default>"),
         "D:/\xE7\xBA\xB9\xE7\x90\x86/VStitcher"},
        {"cut short after the folder text", "<Settings><folders><textures_default>D:\\Assets\\Te", ""},
        {"mismatched end tag", InFolders(R"(<textures_default>D:\T</wrong>)"), ""},
        {"not XML", "D:\\Assets\\Tex", ""},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no case can read the file of the one before.
        vxtest::TempDir resources;
        vxtest::WriteFile(resources.Path() / L"VX9Settings.xml", c.xml);
        EXPECT_EQ(vx::DefaultTexturesDirIn(resources.Wide()), c.expected) << c.what;
    }
}

// The same XML is used throughout, so only the place and name of the file decide. The right file
// comes last: it shows that the text is usable and that the earlier empty results came from the
// lookup.
TEST(DefaultTexturesDir, OnlyTheFileNamedForThisRendererVersionIsRead) {
    const std::string xml = InFolders(R"(<textures_default>D:\Tex</textures_default>)");
    vxtest::TempDir resources;
    EXPECT_EQ(vx::DefaultTexturesDirIn(resources.Wide()), "") << "no file";
    // Folder VX and file 9Settings.xml spell the right name except for the separator between them,
    // so this catches a path joined at the wrong place.
    vxtest::WriteFile(resources.Path() / L"VX" / L"9Settings.xml", xml);
    vxtest::WriteFile(resources.Path() / L"VX8Settings.xml", xml);
    EXPECT_EQ(vx::DefaultTexturesDirIn(resources.Wide()), "") << "not in a sub-folder, not another version's";
    vxtest::WriteFile(resources.Path() / L"VX9Settings.xml", xml);
    EXPECT_EQ(vx::DefaultTexturesDirIn(resources.Wide()), "D:/Tex/VStitcher");
    EXPECT_EQ(vx::DefaultTexturesDirIn(resources.Wide() + L"\\"), "D:/Tex/VStitcher") << "folder given with a separator";
}

TEST(DefaultTexturesDir, ResourceFoldersOutsideTheAnsiCodePage) {
    vxtest::TempDir base;
    // The names go from an accented letter that Western code pages have, through characters they
    // lack, to a mix with a space and a surrogate pair. The XML stays the same, so a failure
    // points to the folder name.
    for (const wchar_t* name : {L"Jos\u00e9", L"\u7eb9\u7406", L"Jos\u00e9 \u7eb9\u7406 \U0001F9F5"}) {
        const std::filesystem::path folder = base.Path() / name;
        vxtest::WriteFile(folder / L"VX9Settings.xml", InFolders("<textures_default>E:\\Tex</textures_default>"));
        EXPECT_EQ(vx::DefaultTexturesDirIn(folder.wstring()), "E:/Tex/VStitcher") << vx::WideToUtf8(name);
    }
}

TEST(DefaultTexturesDir, EmptyResourceFolderReadsNothingFromTheCurrentFolder) {
    vxtest::TempDir cwd;
    // With an empty folder, simply joining the names would leave the relative path
    // VX9Settings.xml, which finds this file once the current folder is changed.
    vxtest::WriteFile(cwd.Path() / L"VX9Settings.xml", InFolders("<textures_default>D:\\Tex</textures_default>"));
    std::error_code ec;
    // The current folder belongs to the whole process, so it has to be put back for later tests.
    // That also has to happen before cwd is destroyed, since Windows does not remove a folder that
    // is a process's current one.
    const auto previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(cwd.Path(), ec);
    ASSERT_FALSE(ec);
    // Kept in a variable so that the current folder is restored before the result is judged.
    const std::string found = vx::DefaultTexturesDirIn(L"");
    std::filesystem::current_path(previous, ec);
    EXPECT_EQ(found, "");
}

// Through the installation lookup in the registry.
class DefaultTexturesDirInstalled : public ::testing::Test {
protected:
    // Writes the program file before registering it, so the registered path names a file that
    // exists. The version is only registered; it does not affect the name of any file.
    void Install(int version, const std::filesystem::path& resourceFolder) {
        vxtest::WriteFile(bin.Path() / L"Vantrix.exe", "MZ");
        vxtest::Register({HKEY_CURRENT_USER, version, (bin.Path() / L"Vantrix.exe").wstring(), bin.Wide(),
                          resourceFolder.wstring()});
    }

    vxtest::RegistryScope registry;
    vxtest::TempDir bin{L"vxbin"};
    vxtest::TempDir resources{L"vxres-Jos\u00e9"};
};

TEST_F(DefaultTexturesDirInstalled, NoInstallationGivesEmptyText) {
    // A usable settings file is present but nothing is registered, so the empty result has to come
    // from the failed installation lookup and not from a missing file.
    vxtest::WriteFile(resources.Path() / L"VX9Settings.xml",
                      InFolders("<textures_default>D:\\Tex</textures_default>"));
    EXPECT_EQ(vx::FindDefaultTexturesDir(), "");
}

TEST_F(DefaultTexturesDirInstalled, UsesTheResourceFolderOfVersionsSixToTwenty) {
    struct Case {
        int version;
        bool found;
    };
    // Both edges of the accepted range, their nearest neighbours outside it, and one version in
    // between.
    const Case cases[] = {{5, false}, {6, true}, {9, true}, {20, true}, {21, false}};
    const std::filesystem::path folder = resources.Path() / L"\u7eb9\u7406";
    // The file keeps the 9 in its name for every case: an installation of version 6 or 20 is
    // accepted too, yet its resource folder is still searched for VX9Settings.xml.
    vxtest::WriteFile(folder / L"VX9Settings.xml",
                      InFolders("<resource_root_folder>F:\\R\\Jos\xC3\xA9</resource_root_folder>"));
    for (const auto& c : cases) {
        // Gives each turn its own registry scope inside the fixture's. If registrations carried
        // over, the turn for version 21 could still find version 20 and report a folder.
        vxtest::RegistryScope fresh;
        Install(c.version, folder);
        EXPECT_EQ(vx::FindDefaultTexturesDir(), c.found ? "F:/R/Jos\xC3\xA9/Textures/VStitcher" : "")
            << "version " << c.version;
    }
}

}  // namespace
