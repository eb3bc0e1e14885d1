// The shell's real folder picker, under a virtual X display: a stand-in user
// finds the dialog, types a folder name and presses the Open button.
#include "base/text.h"
#include "base/unique_handle.h"
#include "settings/folder_opener.h"
#include "settings/folder_picker.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

struct Typing {
    std::wstring text;  // typed into the file name box
    std::atomic<bool> typed{false};
    std::wstring title;  // the picker's, as the user saw it
    // When set, the host's main window is closed first, while the picker is up.
    std::atomic<HWND> closeFirst{nullptr};
    std::atomic<bool> hostClosed{false};
};

// The host's main window: closing it ends the host's message loop, with this code.
constexpr UINT kCloseHost = WM_APP + 1;
constexpr int kHostExitCode = 37;

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kCloseHost) {
        PostQuitMessage(kHostExitCode);
        reinterpret_cast<Typing*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->hostClosed = true;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND FindPicker() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            wchar_t cls[16] = {};
            GetClassNameW(hwnd, cls, 16);
            if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd) || std::wstring(cls) != L"#32770") return TRUE;
            *reinterpret_cast<HWND*>(out) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Plays the user: waits for the picker, types the name, presses Open.
DWORD WINAPI User(void* param) {
    auto* typing = static_cast<Typing*>(param);
    for (int tries = 0; tries < 300; ++tries, Sleep(100)) {
        HWND picker = FindPicker();
        if (!picker) continue;
        struct Controls {
            HWND edit = nullptr, open = nullptr;
        } controls;
        EnumChildWindows(
            picker,
            [](HWND child, LPARAM out) -> BOOL {
                auto* c = reinterpret_cast<Controls*>(out);
                wchar_t cls[16] = {};
                GetClassNameW(child, cls, 16);
                if (std::wstring(cls) == L"Edit" && !c->edit) c->edit = child;
                if (std::wstring(cls) == L"Button" && GetDlgCtrlID(child) == IDOK) c->open = child;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        if (!controls.edit || !controls.open) continue;
        wchar_t title[64] = {};
        GetWindowTextW(picker, title, 64);
        typing->title = title;
        if (const HWND host = typing->closeFirst) {
            PostMessageW(host, kCloseHost, 0, 0);
            for (int waits = 0; waits < 1000 && !typing->hostClosed; ++waits) Sleep(10);
            // Time for the host's thread to take the quit from its queue.
            Sleep(500);
        }
        SendMessageW(controls.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typing->text.c_str()));
        typing->typed = true;
        SendMessageW(controls.open, BM_CLICK, 0, 0);
        return 0;
    }
    return 1;
}

TEST(RealFolderPicker, StartsInTheGivenFolderAndReturnsTheOneChosen) {
    // How the host's thread was initialised; in a multi-threaded apartment the
    // picker gets a thread of its own. That case goes first: Wine's dialog
    // leaves an apartment behind on the thread that showed it.
    for (const auto init : {std::optional<DWORD>{COINIT_MULTITHREADED}, std::optional<DWORD>{}}) {
        SCOPED_TRACE(init ? "multi-threaded host thread" : "uninitialised host thread");
        vxtest::TempDir dir;
        std::error_code ec;
        std::filesystem::create_directories(dir.Path() / L"Tex" / L"Chosen", ec);
        EXPECT_FALSE(ec);
        // A relative name resolves against the folder the picker is showing,
        // so the answer proves where it started.
        Typing typing{L"Chosen"};
        vx::UniqueHandleKernel user(CreateThread(nullptr, 0, &User, &typing, 0, nullptr));
        EXPECT_TRUE(user);
        if (!user) continue;
        if (init) {
            EXPECT_EQ(CoInitializeEx(nullptr, *init), S_OK);
        }
        const auto chosen = vx::PickFolder(nullptr, (dir.Path() / L"Tex").wstring());
        if (init) CoUninitialize();
        WaitForSingleObject(user.get(), 10'000);

        EXPECT_TRUE(typing.typed) << "no picker appeared";
        EXPECT_EQ(typing.title, L"Textures folder");
        EXPECT_TRUE(chosen.has_value());
        if (chosen) {
            EXPECT_TRUE(std::filesystem::equivalent(*chosen, dir.Path() / L"Tex" / L"Chosen", ec))
                << vx::WideToUtf8(*chosen);
        }
    }
}

struct HostRun {
    Typing* typing;
    std::wstring start;
    std::optional<std::wstring> chosen;
    std::optional<int> quitAfter;  // the exit code of a quit left in the queue afterwards
    bool ownerMade = false;
    bool ownerEnabledAfter = false;
};

// Plays the host's thread: a multi-threaded apartment, so the picker gets a
// thread of its own, and the host's main window owning it.
DWORD WINAPI HostThread(void* param) {
    auto* run = static_cast<HostRun*>(param);
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxTestHostMain";
    RegisterClassW(&wc);
    const HWND owner = CreateWindowExW(0, wc.lpszClassName, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                       nullptr, nullptr, wc.hInstance, nullptr);
    run->ownerMade = owner != nullptr;
    if (owner) {
        SetWindowLongPtrW(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run->typing));
        run->typing->closeFirst = owner;
        run->chosen = vx::PickFolder(owner, run->start);
        run->ownerEnabledAfter = IsWindowEnabled(owner) != FALSE;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) run->quitAfter = static_cast<int>(msg.wParam);
        DestroyWindow(owner);
    }
    CoUninitialize();
    return 0;
}

TEST(RealFolderPicker, TheHostsMainWindowClosingWhileThePickerIsUpNeitherHangsNorLosesTheQuit) {
    vxtest::TempDir dir;
    std::error_code ec;
    std::filesystem::create_directories(dir.Path() / L"Tex" / L"Chosen", ec);
    ASSERT_FALSE(ec);
    Typing typing{L"Chosen"};
    HostRun run{&typing, (dir.Path() / L"Tex").wstring()};
    vx::UniqueHandleKernel user(CreateThread(nullptr, 0, &User, &typing, 0, nullptr));
    ASSERT_TRUE(user);
    vx::UniqueHandleKernel host(CreateThread(nullptr, 0, &HostThread, &run, 0, nullptr));
    ASSERT_TRUE(host);
    // A host thread stuck for good cannot be taken back: end the program, so
    // that the failure is reported instead of the run hanging.
    if (WaitForSingleObject(host.get(), 60'000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "FAILED: PickFolder never returned (host closed: %d, folder typed: %d)\n",
                     typing.hostClosed.load(), typing.typed.load());
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    WaitForSingleObject(user.get(), 10'000);
    DWORD hostExit = 0;
    GetExitCodeThread(host.get(), &hostExit);
    ASSERT_EQ(hostExit, 0u) << "the host's thread could not enter a multi-threaded apartment";
    ASSERT_TRUE(run.ownerMade);

    EXPECT_TRUE(typing.hostClosed) << "the host's window never handled its close";
    EXPECT_TRUE(typing.typed) << "no picker appeared";
    EXPECT_TRUE(run.chosen.has_value());
    if (run.chosen) {
        EXPECT_TRUE(std::filesystem::equivalent(*run.chosen, dir.Path() / L"Tex" / L"Chosen", ec))
            << vx::WideToUtf8(*run.chosen);
    }
    EXPECT_TRUE(run.ownerEnabledAfter) << "the picker left its owner disabled";
    EXPECT_EQ(run.quitAfter, std::optional<int>{kHostExitCode}) << "the host's quit was not posted again";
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

}  // namespace
