// The default textures folder, read from real renderer settings files.
#include "settings/renderer_settings_file.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf8_path.h"
#include "base/xml_parse.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

// Puts `folders` directly under the root, with a sibling before it and the root's end tag after
// it. The lookup must therefore step past another element first, and a closed folder element is
// always followed by more markup, which the cut-short rows deliberately lack.
std::string InFolders(const std::string& children) {
    return "<Settings><general/><folders>" + children + "</folders></Settings>";
}

// ASCII text as UTF-16LE with its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
    // The mark goes in as the bytes FF FE, which say that the low byte of each unit comes first.
    std::string out = "\xFF\xFE";
    // The braced list appends both bytes, the zero included; appending a C string would stop at
    // the zero. 'D' becomes 44 00. The high byte is fixed at zero, so this holds for ASCII input
    // only.
    for (char c : ascii) out += {c, '\0'};
    return out;
}

struct FileCase {
    const char* what;
    // The exact bytes of the file, in whatever encoding the row is testing.
    std::string xml;
    // Empty means that no default folder may be reported.
    std::string expected;
};

TEST(DefaultTexturesDir, FromTheRenderersSettingsFile) {
    const FileCase cases[] = {
        {"textures_default", InFolders(R"(<textures_default>D:\Assets\Tex</textures_default>)"),
         "D:/Assets/Tex/VStitcher"},
        {"resource root ending in a separator", InFolders(R"(<resource_root_folder>D:\Res\</resource_root_folder>)"),
         "D:/Res/Textures/VStitcher"},
        {"resource root without one", InFolders(R"(<resource_root_folder>D:\Res</resource_root_folder>)"),
         "D:/Res/Textures/VStitcher"},
        {"ending in a forward slash", InFolders("<textures_default>D:/Tex/</textures_default>"), "D:/Tex/VStitcher"},
        {"bare drive", InFolders("<resource_root_folder>D:</resource_root_folder>"), "D:Textures/VStitcher"},
        {"textures_default wins, wherever it stands",
         InFolders(R"(<resource_root_folder>D:\Res</resource_root_folder><textures_default>E:\Tex</textures_default>)"),
         "E:/Tex/VStitcher"},
        {"empty textures_default, no fallback",
         InFolders(R"(<textures_default></textures_default><resource_root_folder>D:\Res</resource_root_folder>)"), ""},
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
        {"UTF-16 after a byte-order mark", Utf16Le(InFolders(R"(<textures_default>D:\T</textures_default>)")),
         "D:/T/VStitcher"},
        {"text as it stands, spaces and all", InFolders("<textures_default>  D:\\My  Tex </textures_default>"),
         "  D:/My  Tex /VStitcher"},
        {"CDATA text", InFolders("<textures_default><![CDATA[D:\\A&B]]></textures_default>"), "D:/A&B/VStitcher"},
        {"an entity in the text", InFolders("<textures_default>D:\\A&amp;B</textures_default>"), "D:/A&B/VStitcher"},
        {"an element in place of the text", InFolders("<textures_default><x/>D:\\T</textures_default>"), ""},
        {"cut short after the folder text", "<Settings><folders><textures_default>D:\\Assets\\Te", ""},
        {"cut short in the end tag", "<Settings><folders><textures_default>D:\\Assets\\Tex</textures_def", ""},
        {"cut short after the element, something follows it",
         "<Settings><folders><textures_default>D:\\Tex</textures_default><other", "D:/Tex/VStitcher"},
        {"an error later in the file",
         InFolders("<textures_default>D:\\Tex</textures_default>") + "<general><</general>", "D:/Tex/VStitcher"},
        // Closed, but nothing after it shows that the parse went past its end.
        {"cut short right after the element", "<Settings><folders><textures_default>D:\\Tex</textures_default>", ""},
        {"mismatched end tag", InFolders(R"(<textures_default>D:\T</wrong>)"), ""},
        {"not XML", "D:\\Assets\\Tex", ""},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        vxtest::TempDir resources;
        vxtest::WriteFile(resources.Path() / L"VX9Settings.xml", c.xml);
        EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide()).folder, c.expected) << c.what;
    }
}

// Why there is no default, as the Status view says it: the file is missing, is
// there but cannot be read as XML, or names no folder.
TEST(DefaultTexturesDir, SaysWhereTheDefaultComesFromOrWhyThereIsNone) {
    using Source = vx::DefaultTexturesSource;
    enum class Put { File, Nothing, Folder, HeldOpen };
    struct Case {
        const char* what;
        Put put;
        std::string xml;
        Source source;
        std::string folder = "";
    };
    const Case cases[] = {
        {"a folder", Put::File, InFolders(R"(<textures_default>D:\Tex</textures_default>)"), Source::SettingsFile,
         "D:/Tex/VStitcher"},
        {"no file", Put::Nothing, "", Source::NoSettingsFile},
        {"a folder of that name", Put::Folder, "", Source::Unreadable},
        {"a file another program holds without sharing", Put::HeldOpen,
         InFolders(R"(<textures_default>D:\Tex</textures_default>)"), Source::Unreadable},
        {"not XML", Put::File, "D:\\Assets\\Tex", Source::Unreadable},
        {"empty", Put::File, "", Source::Unreadable},
        {"cut short in the folder text", Put::File, "<Settings><folders><textures_default>D:\\Te", Source::Unreadable},
        {"broken before any folder", Put::File, "<Settings><folders><", Source::Unreadable},
        {"neither element", Put::File, InFolders("<other>D:\\T</other>"), Source::NoFolder},
        {"no folders element", Put::File, "<Settings/>", Source::NoFolder},
        {"an empty textures_default", Put::File, InFolders("<textures_default/>"), Source::NoFolder},
        {"an element in place of the text", Put::File, InFolders("<textures_default><x/></textures_default>"),
         Source::NoFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir resources{L"vxres-Jos\u00e9"};
        const std::filesystem::path file = resources.Path() / L"VX9Settings.xml";
        vx::UniqueFileHandle held;
        if (c.put == Put::File || c.put == Put::HeldOpen) vxtest::WriteFile(file, c.xml);
        if (c.put == Put::Folder) std::filesystem::create_directories(file);
        if (c.put == Put::HeldOpen) {
            held.reset(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        const vx::DefaultTexturesOrigin origin = vx::ExplainDefaultTexturesDirIn(resources.Wide());
        EXPECT_EQ(origin.source, c.source);
        EXPECT_EQ(origin.folder, c.folder);
        EXPECT_EQ(origin.settingsFile, vx::PathToUtf8(file));
        EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide()).folder, c.folder);
    }
    const vx::DefaultTexturesOrigin none = vx::ExplainDefaultTexturesDirIn(L"");
    EXPECT_EQ(none.source, Source::NoRenderer);
    EXPECT_EQ(none.settingsFile, "");
}

TEST(DefaultTexturesDir, NestingAndSizeAreBoundedByTheCapAlone) {
    const std::string folders = "<folders><textures_default>D:\\Tex</textures_default></folders>";
    std::string open, close;
    for (int i = 0; i < 1000000; ++i) open += "<a>", close += "</a>";
    std::string padded = InFolders(R"(<textures_default>D:\Tex</textures_default>)") + "<!--";
    padded.append(vx::kMaxXmlBytes - padded.size() - 3, 'x');
    padded += "-->";
    const FileCase cases[] = {
        {"a million levels before the folders", "<S>" + open + close + folders + "</S>", "D:/Tex/VStitcher"},
        {"a million levels after them, never closed", "<S>" + folders + open, "D:/Tex/VStitcher"},
        {"at the cap", padded, "D:/Tex/VStitcher"},
        {"one byte over the cap", padded + " ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir resources;
        vxtest::WriteFile(resources.Path() / L"VX9Settings.xml", c.xml);
        EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide()).folder, c.expected);
    }
}

TEST(DefaultTexturesDir, OnlyTheFileNamedForThisRendererVersionIsRead) {
    const std::string xml = InFolders(R"(<textures_default>D:\Tex</textures_default>)");
    vxtest::TempDir resources;
    EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide()).folder, "") << "no file";
    vxtest::WriteFile(resources.Path() / L"VX" / L"9Settings.xml", xml);
    vxtest::WriteFile(resources.Path() / L"VX8Settings.xml", xml);
    EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide()).folder, "")
        << "not in a sub-folder, not another version's";
    vxtest::WriteFile(resources.Path() / L"VX9Settings.xml", xml);
    EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide()).folder, "D:/Tex/VStitcher");
    EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(resources.Wide() + L"\\").folder, "D:/Tex/VStitcher")
        << "folder given with a separator";
}

TEST(DefaultTexturesDir, ResourceFoldersOutsideTheAnsiCodePage) {
    vxtest::TempDir base;
    for (const wchar_t* name : {L"Jos\u00e9", L"\u7eb9\u7406", L"Jos\u00e9 \u7eb9\u7406 \U0001F9F5"}) {
        const std::filesystem::path folder = base.Path() / name;
        vxtest::WriteFile(folder / L"VX9Settings.xml", InFolders("<textures_default>E:\\Tex</textures_default>"));
        EXPECT_EQ(vx::ExplainDefaultTexturesDirIn(folder.wstring()).folder, "E:/Tex/VStitcher") << vx::WideToUtf8(name);
    }
}

TEST(DefaultTexturesDir, EmptyResourceFolderReadsNothingFromTheCurrentFolder) {
    vxtest::TempDir cwd;
    vxtest::WriteFile(cwd.Path() / L"VX9Settings.xml", InFolders("<textures_default>D:\\Tex</textures_default>"));
    std::error_code ec;
    const auto previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(cwd.Path(), ec);
    ASSERT_FALSE(ec);
    const std::string found = vx::ExplainDefaultTexturesDirIn(L"").folder;
    std::filesystem::current_path(previous, ec);
    EXPECT_EQ(found, "");
}

// Through the installation lookup in the registry.
class DefaultTexturesDirInstalled : public ::testing::Test {
protected:
    // Writes a placeholder program file and registers it under the current user with the given
    // version. The resource folder is a parameter so that a test can point it at a sub-folder.
    void Install(int version, const std::filesystem::path& resourceFolder) {
        vxtest::WriteFile(bin.Path() / L"Vantrix.exe", "MZ");
        vxtest::Register({HKEY_CURRENT_USER, version, (bin.Path() / L"Vantrix.exe").wstring(), bin.Wide(),
                          resourceFolder.wstring()});
    }

    vxtest::RegistryScope registry;
    vxtest::TempDir bin{L"vxbin"};
    // The accented name makes the path read back from the registry non-ASCII too.
    vxtest::TempDir resources{L"vxres-Jos\u00e9"};
};

TEST_F(DefaultTexturesDirInstalled, NoInstallationGivesEmptyText) {
    vxtest::WriteFile(resources.Path() / L"VX9Settings.xml", InFolders("<textures_default>D:\\Tex</textures_default>"));
    EXPECT_EQ(vx::ExplainDefaultTexturesDir().folder, "");
}

TEST_F(DefaultTexturesDirInstalled, UsesTheResourceFolderOfVersionsSixToTwenty) {
    struct Case {
        int version;
        bool found;
    };
    const Case cases[] = {{5, false}, {6, true}, {9, true}, {20, true}, {21, false}};
    const std::filesystem::path folder = resources.Path() / L"\u7eb9\u7406";
    vxtest::WriteFile(folder / L"VX9Settings.xml",
                      InFolders("<resource_root_folder>F:\\R\\Jos\xC3\xA9</resource_root_folder>"));
    for (const auto& c : cases) {
        vxtest::RegistryScope fresh;
        Install(c.version, folder);
        EXPECT_EQ(vx::ExplainDefaultTexturesDir().folder, c.found ? "F:/R/Jos\xC3\xA9/Textures/VStitcher" : "")
            << "version " << c.version;
    }
}

}  // namespace
