// The Status view's requests through the stand-in host, in this process: the
// status answer the window is given, and opening the trace log's folder, with
// the shell's part replaced so that what would be opened can be seen.
#include "settings/status_requests.h"
#include "base/notices.h"
#include "base/text.h"
#include "settings/folder_opener.h"
#include "settings/settings_window.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr BwApiWindow kWindow = 7;  // the stand-in's window id
const std::string kRefused = "Textures directory must be an exisiting directory";

std::string FakeStatus() noexcept { return R"({"renderer":null,"text":"a \"quoted\" \u00e9"})"; }

// What the opener was asked to open, and on which thread.
struct Opened {
    std::vector<std::wstring> folders;
    std::vector<DWORD> threads;
    bool result = true;
};
Opened* g_opened = nullptr;

bool RecordingOpener(const std::wstring& folder) {
    g_opened->folders.push_back(folder);
    g_opened->threads.push_back(::GetCurrentThreadId());
    return g_opened->result;
}

class StatusRequests : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened = &opened;
        previous = vx::SetFolderOpener(&RecordingOpener);
        window.statusAnswer = &FakeStatus;
    }
    void TearDown() override {
        vx::SetFolderOpener(previous);
        g_opened = nullptr;
        EXPECT_EQ(host.Violations(), 0);
    }

    // Opens the window and raises one page message; what the plug-in sent back.
    std::vector<standin::HostCall> Ask(const std::string& text, int32_t result = 0) {
        if (!window.windowOpen) {
            EXPECT_EQ(vx::OpenSettingsWindow(window), 0);
        }
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, text), result) << text;
        return host.JournalFrom(from);
    }
    // An installation whose resource folder is `resources`.
    void Install(const fs::path& resources) {
        vxtest::WriteFile(bin.Path() / L"Vantrix.exe", "MZ");
        fs::create_directories(resources);
        vxtest::Register(
            {HKEY_CURRENT_USER, 9, (bin.Path() / L"Vantrix.exe").wstring(), bin.Wide(), resources.wstring()});
    }

    vxtest::RegistryScope registry;
    standin::HostSimulator host;
    vxtest::TempDir bin{L"vxbin"}, temp{L"vxstatus"};
    vx::VStitcherSettings window;
    Opened opened;
    vx::FolderOpener previous = nullptr;
};

TEST_F(StatusRequests, TheStatusRequestIsAnsweredWithTheGivenStatusAndNothingElse) {
    const auto calls = Ask("status:|");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "BwApiWndHTMLMessageSend");
    EXPECT_EQ(calls[0].args, (Args{"7", "status:|" + FakeStatus()}));
    EXPECT_TRUE(host.WindowOpen(kWindow));
    // Nothing was stored: the plug-in's settings key is not even there.
    EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher"));
}

TEST_F(StatusRequests, WithoutAStatusToGiveTheRequestIsRefusedLikeAnyMalformedReply) {
    window.statusAnswer = nullptr;
    const auto calls = Ask("status:|", 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "BwApiWndMessageBox");
    EXPECT_EQ(calls[0].args.at(0), kRefused);
    EXPECT_EQ(calls[1].function, "BwApiWndHTMLMessageSend");
    EXPECT_EQ(calls[1].args, (Args{"7", "false:"}));
}

TEST_F(StatusRequests, AWindowSavedOrCancelledMeanwhileIsSentNothing) {
    Ask("");  // the page cancelled: the window closes
    ASSERT_FALSE(window.windowOpen);
    const size_t from = host.JournalSize();
    for (const char* text : {"status:|", "open-log-folder:|"}) EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, text), 0);
    EXPECT_TRUE(host.JournalFrom(from).empty());
}

TEST_F(StatusRequests, OpenLogFolderOpensTheResourceFolderOnTheHostsThread) {
    const fs::path resources = temp.Path() / L"Jos\u00e9 \u7eb9\u7406" / L"resources";
    Install(resources);
    struct Case {
        const char* what;
        bool opens;
        std::string answer;
    };
    const Case cases[] = {
        {"the shell takes it", true, "open-log-folder:|"},
        {"the shell refuses it", false, std::string("open-log-folder:|") + vx::kLogFolderNotOpenedReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened = {};
        opened.result = c.opens;
        const auto calls = Ask("open-log-folder:|");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, "BwApiWndHTMLMessageSend");
        EXPECT_EQ(calls[0].args, (Args{"7", c.answer}));
        EXPECT_EQ(opened.folders, std::vector<std::wstring>{resources.wstring()});
        EXPECT_EQ(opened.threads, std::vector<DWORD>{::GetCurrentThreadId()});
    }
}

TEST_F(StatusRequests, WithoutAnInstallationThereIsNoLogFolderToOpen) {
    const auto calls = Ask("open-log-folder:|");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{"7", std::string("open-log-folder:|") + vx::kLogFolderUnknownReason}));
    EXPECT_TRUE(opened.folders.empty());
}

// Only an existing directory named in full reaches the shell, whatever its name
// reads like; a file, a program, a missing or a relative folder never do.
TEST_F(StatusRequests, OnlyAnExistingFolderIsEverShown) {
    const fs::path folder = temp.Path() / L"logs", program = temp.Path() / L"run.exe";
    const fs::path folderLikeAProgram = temp.Path() / L"tools.exe";
    fs::create_directories(folder);
    fs::create_directories(folderLikeAProgram);
    vxtest::WriteFile(program, "MZ");
    vxtest::WriteFile(temp.Path() / L"notes.txt", "text");
    std::wstring slashed = folder.wstring();
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    wchar_t old[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(::SetCurrentDirectoryW(temp.Path().c_str()));

    struct Case {
        std::wstring folder;
        const char* refusal;       // nullptr: shown
        std::wstring shown = L"";  // what the shell is given, when shown
    };
    const Case cases[] = {
        {folder.wstring(), nullptr, folder.wstring()},
        {slashed, nullptr, folder.wstring()},
        {folderLikeAProgram.wstring(), nullptr, folderLikeAProgram.wstring()},
        {program.wstring(), vx::kLogFolderNotAFolderReason},
        {(temp.Path() / L"notes.txt").wstring(), vx::kLogFolderNotAFolderReason},
        {(temp.Path() / L"missing").wstring(), vx::kLogFolderMissingReason},
        {L"logs", vx::kLogFolderMissingReason},  // exists in the current folder, but is not named in full
        {L"", vx::kLogFolderMissingReason},
    };
    for (const Case& c : cases) {
        opened = {};
        const std::optional<std::string> refusal = vx::ShowFolderInExplorer(c.folder);
        EXPECT_EQ(refusal, c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt)
            << vx::WideToUtf8(c.folder);
        EXPECT_EQ(opened.folders, c.refusal ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.shown})
            << vx::WideToUtf8(c.folder);
    }
    ::SetCurrentDirectoryW(old);
}

}  // namespace
