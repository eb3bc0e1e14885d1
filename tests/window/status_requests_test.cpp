// The Status view's requests through the stand-in host, in this process: the
// host's thread only hands them off, each is answered from a thread of its
// own, and the answer comes back through the deferred call to the window open
// then. The shell's part is replaced, so that what would be opened can be seen,
// and so is the status's gathering, so that its thread can be held.
#include "base/notices.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "tests/window/page_answers.h"
#include "window/folder_opener.h"
#include "window/page_requests.h"
#include "window/settings_reply.h"
#include "window/settings_window.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr BwApiWindow kWindow = 7;  // the stand-in's window id

// The status the window is given, made on whichever thread asks for it; it
// waits for `release` when one is set, as a share that has gone away would.
struct StatusSource {
    std::atomic<DWORD> thread{0};
    std::atomic<int> asked{0};
    HANDLE release = nullptr;
};
StatusSource* g_status = nullptr;

std::string FakeStatus() noexcept {
    g_status->thread = ::GetCurrentThreadId();
    ++g_status->asked;
    if (g_status->release) ::WaitForSingleObject(g_status->release, 10'000);
    return R"({"renderer":null,"text":"a \"quoted\" \u00e9"})";
}

// What the shell was asked, where, and how it behaves: like the real one, a
// call that may return before the verb has run (without NOASYNC, in a
// multi-threaded apartment) is answered "taken" whatever the verb then does.
struct ShellCalls {
    std::vector<std::wstring> files, verbs;
    std::vector<ULONG> masks;
    std::vector<DWORD> threads;
    std::vector<std::optional<APTTYPE>> apartments;
    bool opens = true;
};
ShellCalls* g_shell = nullptr;

std::optional<APTTYPE> Apartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(::CoGetApartmentType(&type, &qualifier))) return std::nullopt;
    return type;
}

BOOL WINAPI RecordingShellExecute(SHELLEXECUTEINFOW* info) {
    g_shell->files.emplace_back(info->lpFile ? info->lpFile : L"");
    g_shell->verbs.emplace_back(info->lpVerb ? info->lpVerb : L"");
    g_shell->masks.push_back(info->fMask);
    g_shell->threads.push_back(::GetCurrentThreadId());
    const std::optional<APTTYPE> apartment = Apartment();
    g_shell->apartments.push_back(apartment);
    const bool handedOff = !(info->fMask & SEE_MASK_NOASYNC) && apartment == APTTYPE_MTA;
    if (handedOff || g_shell->opens) return TRUE;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

class StatusRequests : public ::testing::Test {
protected:
    void SetUp() override {
        g_status = &status;
        g_shell = &shell;
        previous = vx::SetShellExecute(&RecordingShellExecute);
        previousStatus = vx::SetPageRequestWork(vx::kStatusPrefix, [](const vx::PageAsk&) { return FakeStatus(); });
        window.deferredCall = &answers.callback;
        answers.window = &window;
    }
    void TearDown() override {
        // Every thread started has answered before the window goes.
        EXPECT_TRUE(host.RunUntil(
            [&] { return std::ranges::none_of(window.turns, [](const vx::RequestTurn& turn) { return bool(turn); }); },
            std::chrono::seconds(20)));
        host.DeliverDeferred(0);
        vx::SetShellExecute(previous);
        vx::SetPageRequestWork(vx::kStatusPrefix, previousStatus);
        g_shell = nullptr;
        g_status = nullptr;
        EXPECT_EQ(host.Violations(), 0);
        EXPECT_EQ(answers.others, std::vector<std::string>{});
    }

    // Opens the window and raises one page message: what the host's thread did.
    std::vector<standin::HostCall> Ask(const std::string& text, int32_t result = 0) {
        vx::OnHostThread();  // this test's thread plays the host's
        if (!window.windowOpen) {
            EXPECT_EQ(vx::OpenSettingsWindow(window), 0);
        }
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, text), result) << text;
        // What the host's thread called: the request's own thread may already
        // have asked for its answer meanwhile.
        std::vector<standin::HostCall> calls = host.JournalFrom(from);
        std::erase_if(calls, [](const standin::HostCall& call) { return !call.onMainThread; });
        return calls;
    }
    // Delivers deferred calls until one has come; what the page was sent then.
    std::vector<Args> Answered() {
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.DeliverDeferred(20'000), 1) << "one answer";
        std::vector<Args> sent;
        for (const auto& call : host.JournalFrom(from))
            if (call.function == "BwApiWndHTMLMessageSend") sent.push_back(call.args);
        return sent;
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
    vxtest::PageAnswers answers;
    StatusSource status;
    ShellCalls shell;
    vx::ShellExecuteFunction previous = nullptr;
    vx::PageRequestWork previousStatus = nullptr;
};

TEST_F(StatusRequests, TheStatusIsGatheredOffTheHostsThreadAndComesBackThroughTheDeferredCall) {
    const auto handedOff = Ask("status:|");
    // The host's thread only registers the deferred-call object and returns.
    ASSERT_EQ(handedOff.size(), 1u);
    EXPECT_EQ(handedOff[0].function, "BwApiUpdateSessionFunctionSet_v2");
    EXPECT_EQ(handedOff[0].args, Args{standin::PointerText(&answers.callback)});

    // Read before this test asks for the status itself, on its own thread.
    const std::vector<Args> sent = Answered();
    const DWORD gatheredOn = status.thread;
    EXPECT_EQ(sent, std::vector<Args>{(Args{"7", "status:|" + FakeStatus()})});
    EXPECT_NE(gatheredOn, 0u);
    EXPECT_NE(gatheredOn, ::GetCurrentThreadId());
    // Asked for once by the page, once by this test.
    EXPECT_EQ(status.asked, 2);
    const auto requests = host.Calls("BwApiUpdateSessionFunctionRequest_v2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].onMainThread);
    EXPECT_EQ(requests[0].args.at(1), "1");
    EXPECT_TRUE(host.WindowOpen(kWindow));
    // Nothing was stored: the plug-in's settings key is not even there.
    EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher"));
}

TEST_F(StatusRequests, AWindowSavedOrCancelledBeforeTheRequestStartsNoThread) {
    vx::OnHostThread();  // this test's thread plays the host's
    Ask("");             // the page cancelled: the window closes
    ASSERT_FALSE(window.windowOpen);
    const size_t from = host.JournalSize();
    for (const char* text : {"status:|", "open-log-folder:|"}) EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, text), 0);
    EXPECT_TRUE(host.JournalFrom(from).empty());
    EXPECT_EQ(host.DeliverDeferred(200), 0);
}

// The answer goes to the window open when it comes back, or nowhere; requests
// made while a status is being gathered share its answer.
TEST_F(StatusRequests, ALateAnswerGoesToTheWindowOpenWhenItComes) {
    vx::OnHostThread();  // this test's thread plays the host's
    struct Case {
        const char* what;
        std::optional<std::string> meanwhile;  // the page's reply while the status is gathered
        bool reopen;                           // then Settings chosen again: window 8
        std::vector<Args> sent;
    };
    const std::string answer = R"(status:|{"renderer":null,"text":"a \"quoted\" \u00e9"})";
    const Case cases[] = {
        {"asked again: one thread, one answer", "status:|", false, {{"7", answer}}},
        {"cancelled: nowhere to go", "", false, {}},
        {"cancelled and opened again: the new window", "", true, {{"8", answer}}},
        {"replaced: the new window", std::nullopt, true, {{"8", answer}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.Reset();
        window.windowOpen = false;  // a fresh host has no window open
        host.SetWindowId(kWindow);
        status.asked = 0;
        const vx::UniqueHandleKernel release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        status.release = release.get();
        Ask("status:|");
        if (c.meanwhile) {
            EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, *c.meanwhile), 0);
        }
        if (c.reopen) {
            host.SetWindowId(8);
            EXPECT_EQ(vx::OpenSettingsWindow(window), 0);
        }
        ::SetEvent(release.get());
        EXPECT_EQ(Answered(), c.sent);
        EXPECT_EQ(status.asked, 1);
        status.release = nullptr;
    }
}

// The host loads the plug-in again while its module is still mapped: a new
// session. The old window's answer reaches no window of it, not even one with
// the old one's id, and a request of the new window made while the old one's
// status is still being gathered gets a thread and an answer of its own; the
// old thread, ending first, leaves the new one its turn.
TEST_F(StatusRequests, AnAnswerOfAnEarlierSessionReachesNoWindowOfTheNextOne) {
    vx::OnHostThread();  // this test's thread plays the host's
    const std::string answer = R"(status:|{"renderer":null,"text":"a \"quoted\" \u00e9"})";
    const auto askedBecomes = [&](int n) {
        for (int i = 0; i < 100 && status.asked < n; ++i) ::Sleep(10);
        return status.asked.load();
    };
    for (const BwApiWindow next : {8, kWindow}) {
        SCOPED_TRACE("the new window's id is " + std::to_string(next));
        host.Reset();
        window.windowOpen = false;  // a fresh host has no window open
        host.SetWindowId(kWindow);
        status.asked = 0;
        const vx::UniqueHandleKernel releaseOld(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const vx::UniqueHandleKernel releaseNew(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        status.release = releaseOld.get();
        Ask("status:|");
        ASSERT_EQ(askedBecomes(1), 1);

        vx::BeginSettingsSession(window);
        host.SetWindowId(next);
        const size_t from = host.JournalSize();
        EXPECT_EQ(vx::OpenSettingsWindow(window), 0);
        status.release = releaseNew.get();
        // The new window asks. With the old one's id, the old window's
        // registration is called as well, and changes nothing.
        EXPECT_EQ(host.RaiseHtmlEvent(next, 2, "status:|"), 0);
        EXPECT_EQ(askedBecomes(2), 2) << "the new window's request got no thread of its own";
        ::SetEvent(releaseOld.get());
        EXPECT_EQ(host.DeliverDeferred(20'000), 1) << "the old window's answer";
        // Asked again while its own status is still being gathered: that answer serves it.
        EXPECT_EQ(host.RaiseHtmlEvent(next, 2, "status:|"), 0);
        EXPECT_EQ(askedBecomes(3), 2) << "a second thread for the new window";
        ::SetEvent(releaseNew.get());
        int delivered = 0;
        for (int i = 0; i < 800 && delivered < 1; ++i) delivered += host.DeliverDeferred(25);
        delivered += host.DeliverDeferred(200);
        EXPECT_EQ(delivered, 1) << "the new window's answer, once";
        std::vector<Args> sent, closed;
        for (const auto& call : host.JournalFrom(from)) {
            if (call.function == "BwApiWndHTMLMessageSend") sent.push_back(call.args);
            if (call.function == "BwApiWndHTMLClose") closed.push_back(call.args);
        }
        EXPECT_EQ(sent, std::vector<Args>{(Args{std::to_string(next), answer})});
        EXPECT_EQ(closed, std::vector<Args>{}) << "the new Settings closed the old window";
        status.release = nullptr;
    }
}

TEST_F(StatusRequests, OpenLogFolderAsksTheShellOnAThreadOfItsOwnAndWaitsForItsAnswer) {
    const fs::path resources = temp.Path() / L"Jos\u00e9 \u7eb9\u7406" / L"resources";
    Install(resources);
    struct Case {
        const char* what;
        std::optional<DWORD> hostApartment;  // how the host's thread was initialised, if at all
        bool opens;
        std::string answer;
    };
    const std::string refused = std::string("open-log-folder:|") + vx::kLogFolderNotOpenedReason;
    const Case cases[] = {
        {"the shell takes it", std::nullopt, true, "open-log-folder:|"},
        {"the shell refuses it", std::nullopt, false, refused},
        // There the shell would hand the verb off and answer at once: its failure
        // must still reach the page.
        {"the shell refuses it, multi-threaded host", COINIT_MULTITHREADED, false, refused},
        {"the shell refuses it, single-threaded host", COINIT_APARTMENTTHREADED, false, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell = {};
        shell.opens = c.opens;
        if (c.hostApartment) {
            ASSERT_EQ(::CoInitializeEx(nullptr, *c.hostApartment), S_OK);
        }
        const auto handedOff = Ask("open-log-folder:|");
        EXPECT_EQ(handedOff.size(), 1u) << "the host's thread only hands off";
        EXPECT_EQ(Answered(), std::vector<Args>{(Args{"7", c.answer})});
        if (c.hostApartment) ::CoUninitialize();
        // The folder by a name that only a folder can have, with the folder verb.
        EXPECT_EQ(shell.files, std::vector<std::wstring>{resources.wstring() + L"\\"});
        EXPECT_EQ(shell.verbs, std::vector<std::wstring>{L"explore"});
        ASSERT_EQ(shell.threads.size(), 1u);
        EXPECT_NE(shell.threads[0], ::GetCurrentThreadId());
        EXPECT_TRUE(shell.apartments[0] == APTTYPE_STA || shell.apartments[0] == APTTYPE_MAINSTA);
        EXPECT_TRUE(shell.masks[0] & SEE_MASK_NOASYNC);
        EXPECT_TRUE(shell.masks[0] & SEE_MASK_FLAG_NO_UI) << "the page says why, not the shell";
    }
}

TEST_F(StatusRequests, WithoutAnInstallationThereIsNoLogFolderToOpen) {
    Ask("open-log-folder:|");
    EXPECT_EQ(Answered(),
              std::vector<Args>{(Args{"7", std::string("open-log-folder:|") + vx::kLogFolderUnknownReason})});
    EXPECT_TRUE(shell.files.empty());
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
        {folder.wstring(), nullptr, folder.wstring() + L"\\"},
        {slashed, nullptr, folder.wstring() + L"\\"},
        {folder.wstring() + L"\\", nullptr, folder.wstring() + L"\\"},
        {folderLikeAProgram.wstring(), nullptr, folderLikeAProgram.wstring() + L"\\"},
        {program.wstring(), vx::kLogFolderNotAFolderReason},
        {(temp.Path() / L"notes.txt").wstring(), vx::kLogFolderNotAFolderReason},
        {(temp.Path() / L"missing").wstring(), vx::kLogFolderMissingReason},
        {L"logs", vx::kLogFolderMissingReason},  // exists in the current folder, but is not named in full
        {L"", vx::kLogFolderMissingReason},
    };
    for (const Case& c : cases) {
        shell = {};
        const std::optional<std::string> refusal = vx::ShowFolderInExplorer(c.folder);
        EXPECT_EQ(refusal, c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt)
            << vx::WideToUtf8(c.folder);
        EXPECT_EQ(shell.files, c.refusal ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.shown})
            << vx::WideToUtf8(c.folder);
    }
    ::SetCurrentDirectoryW(old);
}

}  // namespace
