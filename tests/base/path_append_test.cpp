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

}  // namespace
