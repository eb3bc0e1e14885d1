// The shell's real folder picker, under a virtual X display: a stand-in user
// finds the dialog, types a folder name and presses the Open button.
#include "base/text.h"
#include "base/unique_handle.h"
#include "settings/folder_picker.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace {

struct Typing {
    std::wstring text;  // typed into the file name box
    std::atomic<bool> typed{false};
};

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
        EXPECT_TRUE(chosen.has_value());
        if (chosen) {
            EXPECT_TRUE(std::filesystem::equivalent(*chosen, dir.Path() / L"Tex" / L"Chosen", ec))
                << vx::WideToUtf8(*chosen);
        }
    }
}

}  // namespace
