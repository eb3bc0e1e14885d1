// What the plug-in asks of the file system, on real folders, files and links.
#include "base/file_system.h"
#include "base/unique_handle.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class FileSystem : public testing::Test {
protected:
    FileSystem() {
        std::error_code ec;
        fs::create_directories(Path(L"dir") / L"inner", ec);
        vxtest::WriteFile(Path(L"file.fbx"), "FBX");
    }
    fs::path Path(const wchar_t* name) const { return temp.Path() / name; }
    // A symbolic link, where this system makes one that reads as a link (Wine
    // makes them, but then reports them as missing).
    bool Link(const wchar_t* name, const wchar_t* target, bool directory) const {
        if (!::CreateSymbolicLinkW(Path(name).c_str(), Path(target).c_str(),
                                   directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0))
            return false;
        const DWORD attributes = ::GetFileAttributesW(Path(name).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    vxtest::TempDir temp{L"vxfs"};
};

TEST_F(FileSystem, TellsDirectoriesFilesAndNothing) {
    struct Case {
        std::wstring path;
        bool exists, directory;
    };
    const Case cases[] = {
        {Path(L"dir"), true, true},
        {Path(L"dir").wstring() + L"\\", true, true},
        {Path(L"dir") / L"inner", true, true},
        {Path(L"file.fbx"), true, false},
        {Path(L"missing"), false, false},
        {Path(L"missing") / L"below", false, false},
        {Path(L"file.fbx") / L"below", false, false},
        {L"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << fs::path(c.path).string());
        EXPECT_EQ(vx::Exists(c.path), c.exists);
        EXPECT_EQ(vx::IsDirectory(c.path), c.directory);
    }
}

TEST_F(FileSystem, FollowsLinksToWhatTheyName) {
    if (!Link(L"to-dir", L"dir", true) || !Link(L"to-file", L"file.fbx", false) || !Link(L"dangling", L"missing", true))
        GTEST_SKIP() << "no symbolic links here";
    EXPECT_TRUE(vx::IsDirectory(Path(L"to-dir")));
    EXPECT_TRUE(vx::Exists(Path(L"to-file")));
    EXPECT_FALSE(vx::IsDirectory(Path(L"to-file")));
    ::CreateSymbolicLinkW(Path(L"dangling").c_str(), Path(L"missing").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    EXPECT_FALSE(vx::Exists(Path(L"dangling")));
    EXPECT_FALSE(vx::IsDirectory(Path(L"dangling")));
}

TEST_F(FileSystem, RemovesAFileUnlessItIsHeld) {
    std::error_code ec;
    EXPECT_TRUE(vx::RemoveFile(Path(L"file.fbx")));
    EXPECT_FALSE(fs::exists(Path(L"file.fbx"), ec));
    EXPECT_TRUE(vx::RemoveFile(Path(L"file.fbx"))) << "already gone counts as removed";
    EXPECT_TRUE(vx::RemoveFile(Path(L"missing") / L"below.fbx"));

    EXPECT_FALSE(vx::RemoveFile(Path(L"dir"))) << "a folder is never removed";
    EXPECT_TRUE(fs::is_directory(Path(L"dir"), ec));

    vxtest::WriteFile(Path(L"held.fbx"), "FBX");
    {
        // As the renderer holds the file while it reads it: others may read, nothing else.
        const vx::UniqueFileHandle held(::CreateFileW(Path(L"held.fbx").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(vx::RemoveFile(Path(L"held.fbx")));
        EXPECT_TRUE(fs::exists(Path(L"held.fbx"), ec));
    }
    EXPECT_TRUE(vx::RemoveFile(Path(L"held.fbx")));
}

}  // namespace
