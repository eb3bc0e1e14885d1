// The shell's real folder picker and the shell's folder verb, under a virtual
// X display: a stand-in user finds the dialog, types a folder name and presses
// the Open button, or presses Cancel. Through the settings window, the pool's
// workers are the host's too: whatever another library's callback left them
// in, the picker comes up, and the picker and the shell leave none of them in
// an apartment or with a window of ours.
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf8_path.h"
#include "standins/host/host_simulator.h"
#include "tests/support/picker_user.h"
#include "tests/support/pool_workers.h"
#include "tests/support/support.h"
#include "tests/window/page_answers.h"
#include "window/folder_opener.h"
#include "window/folder_picker.h"
#include "window/settings_window.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct PickerRun {
    std::wstring start;
    vx::FolderPick pick;
};

// The picker's own thread, as the settings window starts it.
DWORD WINAPI PickerThread(void* param) {
    auto* run = static_cast<PickerRun*>(param);
    run->pick = vx::PickFolder(nullptr, run->start);
    return 0;
}

TEST(RealFolderPicker, StartsInTheGivenFolderAndReturnsTheOneChosenOrNoneWhenCancelled) {
    vxtest::TempDir dir;
    std::error_code ec;
    std::filesystem::create_directories(dir.Path() / L"Tex" / L"Chosen", ec);
    ASSERT_FALSE(ec);
    for (const bool cancels : {false, true}) {
        SCOPED_TRACE(cancels ? "cancelled" : "chosen");
        // A relative name resolves against the folder the picker is showing,
        // so the answer proves where it started.
        vxtest::PickerUser user{L"Chosen"};
        user.cancels = cancels;
        const vx::UniqueHandleKernel userThread = user.Start();
        ASSERT_TRUE(userThread);
        PickerRun run{(dir.Path() / L"Tex").wstring(), {}};
        const vx::UniqueHandleKernel picker(CreateThread(nullptr, 0, &PickerThread, &run, 0, nullptr));
        ASSERT_TRUE(picker);
        ASSERT_EQ(WaitForSingleObject(picker.get(), 60'000), WAIT_OBJECT_0) << "the picker never closed";
        WaitForSingleObject(userThread.get(), 35'000);

        EXPECT_TRUE(user.typed) << "no picker appeared";
        EXPECT_EQ(user.title, L"Textures folder");
        // A picker the designer cancelled was shown: it is not one that never came up.
        if (cancels) {
            EXPECT_EQ(run.pick.outcome, vx::PickOutcome::NoneChosen);
            continue;
        }
        ASSERT_EQ(run.pick.outcome, vx::PickOutcome::Chosen);
        EXPECT_TRUE(std::filesystem::equivalent(run.pick.folder, dir.Path() / L"Tex" / L"Chosen", ec))
            << vx::WideToUtf8(run.pick.folder);
    }
}

// The processes of the prefix by id and program name.
std::vector<std::pair<DWORD, std::wstring>> Processes() {
    std::vector<std::pair<DWORD, std::wstring>> found;
    vx::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        found.emplace_back(entry.th32ProcessID, entry.szExeFile);
    return found;
}

// The titles of the visible top-level windows of a process.
std::vector<std::wstring> WindowTitles(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<std::wstring> titles;
    } search{pid, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t title[512] = {};
            if (owner == s->pid && IsWindowVisible(hwnd) && GetWindowTextW(hwnd, title, 512) > 0)
                s->titles.push_back(title);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.titles;
}

// Services Wine starts by itself when COM or the shell first needs them (on a
// fresh prefix, the first shell call starts rpcss): not started by the call,
// and left running.
bool IsWineService(const std::wstring& program) {
    for (const wchar_t* service :
         {L"rpcss.exe", L"services.exe", L"plugplay.exe", L"winedevice.exe", L"svchost.exe", L"conhost.exe"})
        if (::CompareStringOrdinal(program.c_str(), -1, service, -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

// What the shell started since `before`, ended again so that nothing is left
// running: the program names and the titles of their windows.
std::vector<std::wstring> EndWhatStarted(const std::vector<std::pair<DWORD, std::wstring>>& before, int waitMs) {
    const auto startedMeanwhile = [&](const std::pair<DWORD, std::wstring>& process) {
        return std::find(before.begin(), before.end(), process) == before.end() && !IsWineService(process.second);
    };
    std::vector<std::wstring> seen;
    for (int waited = 0; waited <= waitMs; waited += 250, Sleep(250)) {
        seen.clear();
        bool titled = false;
        for (const auto& process : Processes()) {
            if (!startedMeanwhile(process)) continue;
            std::wstring line = process.second;
            for (const std::wstring& title : WindowTitles(process.first)) {
                line += L": " + title;
                titled = true;
            }
            seen.push_back(line);
        }
        if (titled) break;
    }
    for (const auto& process : Processes()) {
        if (!startedMeanwhile(process)) continue;
        vx::UniqueHandleKernel handle(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.first));
        if (handle && TerminateProcess(handle.get(), 0)) WaitForSingleObject(handle.get(), 5000);
    }
    return seen;
}

// The shell's own call, as the Status view's Open folder makes it: the folder
// appears in an Explorer window; a program given in its place is not run.
TEST(RealShell, ShowsAnExistingFolderInExplorerAndRunsNoProgram) {
    vxtest::TempDir dir;
    const std::filesystem::path folder = dir.Path() / L"Logs Jos\u00e9";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ASSERT_FALSE(ec);
    auto before = Processes();
    EXPECT_TRUE(vx::ShellOpenFolder(folder.wstring()));
    EXPECT_EQ(EndWhatStarted(before, 20'000), std::vector<std::wstring>{L"explorer.exe: Logs Jos\u00e9"});

    // A program where the folder was expected: the folder verb does not run it.
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::filesystem::path program = dir.Path() / L"notepad.exe";
    std::filesystem::copy_file(std::filesystem::path(system) / L"notepad.exe", program, ec);
    ASSERT_FALSE(ec);
    before = Processes();
    EXPECT_FALSE(vx::ShellOpenFolder(program.wstring()));
    EXPECT_EQ(EndWhatStarted(before, 3'000), std::vector<std::wstring>{});
}

// The settings window in a stand-in host whose main thread is this one, its
// answers handed back as the plug-in's own deferred-call object does, and a
// renderer installation whose trace log's folder exists.
class PageRequests : public ::testing::Test {
protected:
    void SetUp() override {
        vx::OnHostThread();  // this test's thread plays the host's
        std::error_code ec;
        std::filesystem::create_directories(dir.Path() / L"Tex" / L"Chosen", ec);
        std::filesystem::create_directories(resources, ec);
        ASSERT_FALSE(ec);
        vxtest::WriteFile(dir.Path() / L"Vantrix.exe", "MZ");
        vxtest::Register({HKEY_CURRENT_USER, 9, (dir.Path() / L"Vantrix.exe").wstring(), dir.Wide(), resources});
        window.deferredCall = &answers.callback;
        answers.window = &window;
        ASSERT_EQ(vx::OpenSettingsWindow(window), 0);
    }
    void TearDown() override { EXPECT_EQ(host.Violations(), 0); }

    // Raises the page's message and delivers the answer that comes: what the page was sent.
    std::vector<std::string> Ask(const std::string& text) {
        vx::OnHostThread();  // this test's thread plays the host's
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, text), 0) << text;
        EXPECT_EQ(host.DeliverDeferred(60'000), 1) << "one answer to " << text;
        std::vector<std::string> sent;
        for (const auto& call : host.JournalFrom(from))
            if (call.function == "BwApiWndHTMLMessageSend") sent.push_back(call.args.at(1));
        return sent;
    }
    // Browse… from the field's folder, the stand-in user typing "Chosen": the
    // picker must come up and the folder chosen reach the page.
    void BrowseAndChoose() {
        vxtest::PickerUser user{L"Chosen"};
        const vx::UniqueHandleKernel userThread = user.Start();
        ASSERT_TRUE(userThread);
        const std::vector<std::string> sent = Ask("browse:|" + vx::PathToUtf8(dir.Path() / L"Tex"));
        // A user who found no picker gives up after about 30 seconds.
        WaitForSingleObject(userThread.get(), 35'000);
        EXPECT_TRUE(user.typed) << "no picker appeared";
        ASSERT_EQ(sent.size(), 1u);
        std::error_code ec;
        const std::string prefix = "browse:|";
        ASSERT_EQ(sent[0].substr(0, prefix.size()), prefix);
        EXPECT_TRUE(std::filesystem::equivalent(vx::Utf8ToWide(sent[0].substr(prefix.size())),
                                                dir.Path() / L"Tex" / L"Chosen", ec))
            << sent[0];
    }

    static constexpr BwApiWindow kWindow = 7;  // the stand-in's window id
    vxtest::RegistryScope registry;
    standin::HostSimulator host;
    vxtest::TempDir dir{L"vxpage"};
    const std::wstring resources = (dir.Path() / L"resources").wstring();
    vx::VStitcherSettings window;
    vxtest::PageAnswers answers;
};

// What the pool's workers were left with, each as "apartment: windows".
std::vector<std::string> WhatThePoolsWorkersHold() {
    std::mutex m;
    std::vector<std::string> held;
    EXPECT_TRUE(vxtest::OnPoolWorkersAtOnce(vxtest::EveryPoolWorker(), [&] {
        std::string line = vxtest::ApartmentOfThisThread();
        line += ':';
        for (const std::wstring& window : vxtest::WindowsOfThisThread()) {
            line += ' ';
            line += vx::WideToUtf8(window);
        }
        std::lock_guard lock(m);
        held.push_back(line);
    }));
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    return held;
}

// The windows of this process that were not there `before`, once its
// threads have had a moment to end.
std::vector<std::wstring> WindowsSince(const std::vector<std::wstring>& before) {
    std::vector<std::wstring> added;
    for (int waited = 0; waited <= 2000; waited += 100, Sleep(100)) {
        added.clear();
        for (const std::wstring& window : vxtest::WindowsOfThisProcess())
            if (std::find(before.begin(), before.end(), window) == before.end()) added.push_back(window);
        if (added.empty()) break;
    }
    return added;
}

TEST_F(PageRequests, ThePickerAndOpenLogFolderLeaveNoPoolWorkerInAnApartmentAndNoWindowOfOurs) {
    const std::vector<std::wstring> before = vxtest::WindowsOfThisProcess();
    BrowseAndChoose();
    const auto running = Processes();
    EXPECT_EQ(Ask("open-log-folder:|"), std::vector<std::string>{"open-log-folder:|"});
    // At once, while a worker left with something would still be there.
    EXPECT_EQ(WhatThePoolsWorkersHold(), std::vector<std::string>{"none:"});
    EXPECT_EQ(WindowsSince(before), std::vector<std::wstring>{});
    EXPECT_EQ(EndWhatStarted(running, 20'000), std::vector<std::wstring>{L"explorer.exe: resources"});
}

TEST_F(PageRequests, BrowseShowsThePickerWhenThePoolsWorkersAreInTheMultiThreadedApartment) {
    // As another library's callback may leave them: entered, never left.
    std::atomic<int> entered{0};
    ASSERT_TRUE(vxtest::OnPoolWorkersAtOnce(vxtest::EveryPoolWorker(), [&] {
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) ++entered;
    }));
    ASSERT_GT(entered.load(), 0);
    BrowseAndChoose();
    // Left as this test found them for the tests after it.
    vxtest::OnPoolWorkersAtOnce(vxtest::EveryPoolWorker(), [] {
        if (vxtest::ApartmentOfThisThread() == "multi-threaded") CoUninitialize();
    });
}

}  // namespace
