#include "tests/support/picker_user.h"

namespace vxtest {
namespace {

// The visible dialog of this process: the picker.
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

DWORD WINAPI UserMain(void* param) {
    auto* user = static_cast<PickerUser*>(param);
    for (int tries = 0; tries < 300; ++tries, Sleep(100)) {
        HWND picker = FindPicker();
        if (!picker) continue;
        struct Controls {
            HWND edit = nullptr, open = nullptr, cancel = nullptr;
        } controls;
        EnumChildWindows(
            picker,
            [](HWND child, LPARAM out) -> BOOL {
                auto* c = reinterpret_cast<Controls*>(out);
                wchar_t cls[16] = {};
                GetClassNameW(child, cls, 16);
                if (std::wstring(cls) == L"Edit" && !c->edit) c->edit = child;
                if (std::wstring(cls) == L"Button" && GetDlgCtrlID(child) == IDOK) c->open = child;
                if (std::wstring(cls) == L"Button" && GetDlgCtrlID(child) == IDCANCEL) c->cancel = child;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        if (!controls.edit || !controls.open || !controls.cancel) continue;
        wchar_t title[64] = {};
        GetWindowTextW(picker, title, 64);
        user->title = title;
        if (user->whilePickerIsUp) user->whilePickerIsUp();
        if (!user->cancels) SendMessageW(controls.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(user->text.c_str()));
        user->typed = true;
        SendMessageW(user->cancels ? controls.cancel : controls.open, BM_CLICK, 0, 0);
        return 0;
    }
    return 1;
}

}  // namespace

vx::UniqueHandleKernel PickerUser::Start() {
    return vx::UniqueHandleKernel(CreateThread(nullptr, 0, &UserMain, this, 0, nullptr));
}

}  // namespace vxtest
