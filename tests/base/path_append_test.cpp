// Which folder texts name one place whatever the current folder and drive are.
#include "base/path_append.h"

#include <gtest/gtest.h>

namespace {

TEST(IsAbsoluteFolder, ADriveWithARootOrAServerShare) {
    struct Case {
        const char* folder;
        bool absolute;
    };
    // "D:" and "D:tex" depend on that drive's current folder, and "\Tex" on the current drive, so
    // they are refused. Two slashes need a server name straight after them. The last case starts
    // with a non-ASCII letter in UTF-8, which is no drive letter.
    const Case cases[] = {
        {"C:\\Textures", true},
        {"C:/Textures", true},
        {"c:\\", true},
        {"Z:/", true},
        {"\\\\server\\share\\Textures", true},
        {"//server/share", true},
        {"\\\\?\\C:\\Textures", true},
        {"", false},
        {"tex", false},
        {".", false},
        {"..\\Textures", false},
        {"D:", false},
        {"D:tex", false},
        {"\\Tex", false},
        {"/Tex", false},
        {"\\\\", false},
        {"\\\\\\server", false},
        {"1:\\Textures", false},
        {"CC:\\Textures", false},
        {"\xC3\x84:\\Textures", false},
    };
    for (const auto& c : cases) {
        // Names the folder text in a failure, since the loop shares one expectation.
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(vx::IsAbsoluteFolder(c.folder), c.absolute);
    }
}

// What Windows makes of a folder text, against what it says: the last
// component loses trailing blanks and dots, a device name is the device in
// any folder, and \\.\ and \\?\ lead out of the file system's names.
TEST(IsPlainFolder, OnlyWhatNamesAFolderAsWritten) {
    struct Case {
        const char* folder;
        bool plain;
    };
    const Case cases[] = {
        {"C:\\Textures", true},
        {"C:/Textures/", true},
        {"c:\\", true},
        {"\\\\server\\share\\Textures", true},
        {"C:\\My Textures\\v1.2\\x", true},
        {"C:\\Textures\\.\\Sub", true},
        {"C:\\Textures\\..", true},
        {"C:\\Consoles\\Nullable\\COM10\\LPT\\Auxiliary", true},  // only begin like devices
        {"C:\\.nul", true},                                       // nothing before the dot
        {"C:\\Tex\xC2\xA0", true},                                // a no-break space is a character of the name
        // Relative, as IsAbsoluteFolder says.
        {"tex", false},
        {"", false},
        {"\\Tex", false},
        // A trailing blank or dot in any component, the last one's lost on the way to disk.
        {"C:\\Tex ", false},
        {"C:\\Tex.", false},
        {"C:\\Tex \\", false},
        {"C:/Tex./Sub", false},
        {"C:\\Tex\\...", false},
        {"\\\\server \\share", false},
        // Devices, in any component, any case, with or without an extension.
        {"C:\\NUL", false},
        {"C:\\con\\Tex", false},
        {"C:\\Tex\\Com1", false},
        {"C:\\Tex\\lpt9.txt", false},
        {"C:\\Tex\\AUX .log", false},
        {"C:\\Tex\\PRN", false},
        {"C:\\Tex\\COM\xC2\xB9", false},
        {"C:\\Tex\\CONOUT$", false},
        {"\\\\server\\NUL", false},
        // The namespaces, either slash.
        {"\\\\.\\C:\\", false},
        {"\\\\?\\C:\\Textures", false},
        {"//?/C:/Textures", false},
        {"\\\\.\\PhysicalDrive0", false},
        {"\\\\?\\UNC\\server\\share", false},
        {"\\\\.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(vx::IsPlainFolder(c.folder), c.plain);
    }
}

}  // namespace
