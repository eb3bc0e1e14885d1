// The shell's real folder picker and the shell's folder verb, under a virtual
// X display: a stand-in user finds the dialog, types a folder name and presses
// the Open button.
#include "base/text.h"
#include "base/unique_handle.h"
#include "settings/folder_opener.h"
#include "settings/folder_picker.h"
#include "tests/support/picker_user.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <tlhelp32.h>

#include <filesystem>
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

TEST(RealFolderPicker, StartsInTheGivenFolderAndReturnsTheOneChosen) {
    vxtest::TempDir dir;
    std::error_code ec;
    std::filesystem::create_directories(dir.Path() / L"Tex" / L"Chosen", ec);
    ASSERT_FALSE(ec);
    // A relative name resolves against the folder the picker is showing,
    // so the answer proves where it started.
    vxtest::PickerUser user{L"Chosen"};
    const vx::UniqueHandleKernel userThread = user.Start();
    ASSERT_TRUE(userThread);
    PickerRun run{(dir.Path() / L"Tex").wstring(), {}};
    const vx::UniqueHandleKernel picker(CreateThread(nullptr, 0, &PickerThread, &run, 0, nullptr));
    ASSERT_TRUE(picker);
    ASSERT_EQ(WaitForSingleObject(picker.get(), 60'000), WAIT_OBJECT_0) << "the picker never closed";
    WaitForSingleObject(userThread.get(), 10'000);

    EXPECT_TRUE(user.typed) << "no picker appeared";
    EXPECT_EQ(user.title, L"Textures folder");
    ASSERT_EQ(run.pick.outcome, vx::PickOutcome::Chosen);
    EXPECT_TRUE(std::filesystem::equivalent(run.pick.folder, dir.Path() / L"Tex" / L"Chosen", ec))
        << vx::WideToUtf8(run.pick.folder);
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
