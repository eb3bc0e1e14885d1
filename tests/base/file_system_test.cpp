// What the plug-in asks of the file system, on real folders, files and links.
#include "base/file_system.h"
#include "base/guard.h"
#include "base/unique_handle.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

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

// Wine makes no link that reads as one (see Link), so links stand in here for
// Windows' own: each path's own attributes and, for a link, those of what it
// names, as the two calls give them there.
struct FakeEntry {
    const wchar_t* path;
    DWORD own;
    std::optional<DWORD> target;  // nothing: it names nothing that exists
};
const std::vector<FakeEntry>* TheFakeEntries = nullptr;
int TheTargetCalls = 0;

const FakeEntry* FindFake(const wchar_t* path) {
    for (const FakeEntry& e : *TheFakeEntries)
        if (std::wstring_view(e.path) == path) return &e;
    return nullptr;
}
unsigned long FakeOwn(const wchar_t* path) {
    const FakeEntry* e = FindFake(path);
    return e ? e->own : INVALID_FILE_ATTRIBUTES;
}
bool FakeTarget(const wchar_t* path, unsigned long& attributes) {
    ++TheTargetCalls;
    const FakeEntry* e = FindFake(path);
    if (!e || !e->target) return false;
    attributes = *e->target;
    return true;
}

TEST(FileSystemLinks, AnswerForWhatALinkNamesNotForTheLinkItself) {
    constexpr DWORD kLink = FILE_ATTRIBUTE_REPARSE_POINT, kDir = FILE_ATTRIBUTE_DIRECTORY,
                    kFile = FILE_ATTRIBUTE_ARCHIVE;
    const std::vector<FakeEntry> entries = {
        {L"C:\\links\\to-dir", kDir | kLink, kDir},
        {L"C:\\links\\to-file", kFile | kLink, kFile},
        // A directory link whose target is a file now, and one whose target is gone:
        // the link's own attributes say "directory" for both.
        {L"C:\\links\\dir-link-to-file", kDir | kLink, kFile},
        {L"C:\\links\\dangling", kDir | kLink, std::nullopt},
        {L"C:\\links\\file-link-to-dir", kFile | kLink, kDir},
        {L"C:\\plain\\dir", kDir, std::nullopt},
        {L"C:\\plain\\file", kFile, std::nullopt},
    };
    struct Case {
        const wchar_t* path;
        bool exists, directory, followed;
    };
    const Case cases[] = {
        {L"C:\\links\\to-dir", true, true, true},
        {L"C:\\links\\to-file", true, false, true},
        {L"C:\\links\\dir-link-to-file", true, false, true},
        {L"C:\\links\\dangling", false, false, true},
        {L"C:\\links\\file-link-to-dir", true, true, true},
        // What is no link is answered from its own attributes alone.
        {L"C:\\plain\\dir", true, true, false},
        {L"C:\\plain\\file", true, false, false},
        {L"C:\\plain\\missing", false, false, false},
    };
    static constexpr vx::FileAttributeCalls kFake{&FakeOwn, &FakeTarget};
    TheFakeEntries = &entries;
    const vx::ScopeExit restore([real = vx::SetFileAttributeCalls(&kFake)]() noexcept {
        vx::SetFileAttributeCalls(real);
        TheFakeEntries = nullptr;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << fs::path(c.path).string());
        TheTargetCalls = 0;
        EXPECT_EQ(vx::Exists(c.path), c.exists);
        EXPECT_EQ(vx::IsDirectory(c.path), c.directory);
        EXPECT_EQ(TheTargetCalls > 0, c.followed) << TheTargetCalls << " calls for the target";
    }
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

// Past MAX_PATH, Windows' plain calls fail with "path not found" although the
// file is there: that failure must not read as "already gone".
TEST_F(FileSystem, RemovesAFileOnAPathPastTheOldLimit) {
    std::wstring folder = temp.Path().wstring();
    for (int i = 0; folder.size() < 300; ++i) {
        folder += L"\\folder-of-forty-characters-or-so-" + std::to_wstring(i);
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr)) << ::GetLastError();
    }
    const std::wstring file = folder + L"\\Dress.fbx";
    {
        const vx::UniqueFileHandle made(::CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(made) << ::GetLastError();
    }
    const auto there = [&] { return ::GetFileAttributesW((L"\\\\?\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES; };
    {
        const vx::UniqueFileHandle held(::CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(vx::RemoveFile(file)) << "a held file stays, however long its path";
        EXPECT_TRUE(there());
    }
    EXPECT_TRUE(vx::RemoveFile(file));
    EXPECT_FALSE(there());
    EXPECT_TRUE(vx::RemoveFile(file)) << "already gone counts as removed";
    // The same path with forward slashes, as a page may give it.
    std::wstring slashed = folder + L"/Again.fbx";
    vxtest::WriteFile(fs::path(L"\\\\?\\" + folder + L"\\Again.fbx"), "FBX");
    EXPECT_TRUE(vx::RemoveFile(slashed));
    EXPECT_EQ(::GetFileAttributesW((L"\\\\?\\" + folder + L"\\Again.fbx").c_str()), INVALID_FILE_ATTRIBUTES);
    // The temp folder's removal cannot reach so deep: clear it here.
    for (std::wstring f = folder; f.size() > temp.Path().wstring().size(); f.resize(f.rfind(L'\\')))
        ::RemoveDirectoryW((L"\\\\?\\" + f).c_str());
}

}  // namespace
