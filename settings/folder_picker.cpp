#include "settings/folder_picker.h"

#include "base/com_ref.h"
#include "base/get_proc.h"
#include "base/guard.h"
#include "base/unique_handle.h"
#include "settings/settings_window_names.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>

namespace vx {
namespace {

std::atomic<FolderDialog> TheDialog{&ShowShellFolderDialog};

// COM's, the shell's and the window manager's functions, bound the first time
// the picker is wanted instead of imported: a plug-in importing them would
// load ole32, shell32 and user32 with everything they need into every host
// at every load, which is most of what loading the plug-in then costs, for a
// button that many designers never press. They stay loaded once bound.
struct ShellFunctions {
    decltype(&::CoInitializeEx) coInitializeEx = nullptr;
    decltype(&::CoUninitialize) coUninitialize = nullptr;
    decltype(&::CoCreateInstance) coCreateInstance = nullptr;
    decltype(&::CoTaskMemFree) coTaskMemFree = nullptr;
    decltype(&::SHCreateItemFromParsingName) shCreateItemFromParsingName = nullptr;
    decltype(&::MsgWaitForMultipleObjectsEx) msgWaitForMultipleObjectsEx = nullptr;
    decltype(&::PeekMessageW) peekMessage = nullptr;
    decltype(&::TranslateMessage) translateMessage = nullptr;
    decltype(&::DispatchMessageW) dispatchMessage = nullptr;
    decltype(&::PostQuitMessage) postQuitMessage = nullptr;
    decltype(&::GetActiveWindow) getActiveWindow = nullptr;
    bool bound = false;
};

ShellFunctions BindShellFunctions() {
    const HMODULE ole32 = LoadSystemLibrary(L"ole32.dll"), shell32 = LoadSystemLibrary(L"shell32.dll"),
                  user32 = LoadSystemLibrary(L"user32.dll");
    ShellFunctions f;
    f.bound =
        BindProc(ole32, "CoInitializeEx", f.coInitializeEx) && BindProc(ole32, "CoUninitialize", f.coUninitialize) &&
        BindProc(ole32, "CoCreateInstance", f.coCreateInstance) && BindProc(ole32, "CoTaskMemFree", f.coTaskMemFree) &&
        BindProc(shell32, "SHCreateItemFromParsingName", f.shCreateItemFromParsingName) &&
        BindProc(user32, "MsgWaitForMultipleObjectsEx", f.msgWaitForMultipleObjectsEx) &&
        BindProc(user32, "PeekMessageW", f.peekMessage) && BindProc(user32, "TranslateMessage", f.translateMessage) &&
        BindProc(user32, "DispatchMessageW", f.dispatchMessage) &&
        BindProc(user32, "PostQuitMessage", f.postQuitMessage) &&
        BindProc(user32, "GetActiveWindow", f.getActiveWindow);
    return f;
}

// Null when any of them is missing; then no picker is shown.
const ShellFunctions* Shell() {
    static const ShellFunctions functions = BindShellFunctions();
    return functions.bound ? &functions : nullptr;
}

// A text the shell allocated (GetDisplayName's), given back with the
// CoTaskMemFree bound above: the picker's owner of it.
void FreeTaskMemText(wchar_t* text) noexcept {
    if (const ShellFunctions* shell = Shell()) shell->coTaskMemFree(text);
}
using UniqueTaskMemText = UniqueAny<wchar_t*, &FreeTaskMemText>;

constexpr DWORD kStaFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE;

std::optional<std::wstring> RunDialog(HWND owner, const std::wstring& start) noexcept {
    return Guarded(std::nullopt, [&] { return TheDialog.load()(owner, start); });
}

struct PickerThreadWork {
    HWND owner;
    const std::wstring* start;
    std::optional<std::wstring> result;
};

DWORD WINAPI PickerThread(void* param) {
    auto* work = static_cast<PickerThreadWork*>(param);
    const ShellFunctions* shell = Shell();
    if (!shell || FAILED(shell->coInitializeEx(nullptr, kStaFlags))) return 1;
    work->result = RunDialog(work->owner, *work->start);
    shell->coUninitialize();
    return 0;
}

// Dispatches what waits in this thread's queue. A quit is taken out and
// remembered instead: it ends the host's own loop, which must see it only once
// the picker is done.
void DispatchQueued(const ShellFunctions& shell, std::optional<int>& quit) {
    MSG msg;
    while (shell.peekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = static_cast<int>(msg.wParam);
            continue;
        }
        shell.translateMessage(&msg);
        shell.dispatchMessage(&msg);
    }
}

// How long the thread is looked at between two rounds of dispatching when
// waiting on it and the queue at once has failed.
constexpr DWORD kPollMs = 10;

// The calling thread belongs to a multi-threaded apartment, where the picker
// may not run: it gets a thread of its own. The caller is a window thread and
// may own the picker's owner window, which the dialog disables and enables
// again by messages sent to this thread, so this thread keeps dispatching
// until the picker's thread has ended, whatever arrives meanwhile; a wait on
// that thread alone could never end. Everything but a quit is dispatched as
// before it came, so the host's windows stay as alive as the picker.
std::optional<std::wstring> PickOnOwnThread(const ShellFunctions& shell, HWND owner,
                                            const std::wstring& start) noexcept {
    PickerThreadWork work{owner, &start, std::nullopt};
    UniqueHandleKernel thread(::CreateThread(nullptr, 0, &PickerThread, &work, 0, nullptr));
    if (!thread) return std::nullopt;
    HANDLE handle = thread.get();
    std::optional<int> quit;
    for (;;) {
        const DWORD woke = shell.msgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) break;
        if (woke != WAIT_OBJECT_0 + 1) {
            // The thread still uses `work`: look at it briefly, dispatch, try again.
            const DWORD ended = ::WaitForSingleObject(handle, kPollMs);
            if (ended == WAIT_OBJECT_0) break;
            if (ended == WAIT_FAILED) ::Sleep(kPollMs);
        }
        DispatchQueued(shell, quit);
    }
    if (quit) shell.postQuitMessage(*quit);
    return work.result;
}

}  // namespace

std::optional<std::wstring> ShowShellFolderDialog(HWND owner, const std::wstring& start) {
    const ShellFunctions* shell = Shell();
    if (!shell) return std::nullopt;
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(shell->coCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                       dialog.put_void())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) return std::nullopt;
    // FOS_NOCHANGEDIR: the host's current folder is the host's.
    if (FAILED(
            dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR)))
        return std::nullopt;
    dialog->SetTitle(kFolderPickerTitle);
    if (!start.empty()) {
        ComRef<IShellItem> folder;
        if (SUCCEEDED(shell->shCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, folder.put_void())))
            dialog->SetFolder(folder.get());
    }
    // Cancel comes back as a failure too.
    if (FAILED(dialog->Show(owner))) return std::nullopt;
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) return std::nullopt;
    UniqueTaskMemText path;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) || !path) return std::nullopt;
    return Guarded(std::nullopt, [&] { return std::optional<std::wstring>(path.get()); });
}

FolderDialog SetFolderDialog(FolderDialog dialog) { return TheDialog.exchange(dialog); }

HWND ActiveWindow() noexcept {
    const ShellFunctions* shell = Shell();
    return shell ? shell->getActiveWindow() : nullptr;
}

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start) noexcept {
    const ShellFunctions* shell = Shell();
    if (!shell) return std::nullopt;
    const HRESULT init = shell->coInitializeEx(nullptr, kStaFlags);
    if (init == RPC_E_CHANGED_MODE) return PickOnOwnThread(*shell, owner, start);
    if (FAILED(init)) return std::nullopt;
    // S_OK and S_FALSE alike take one reference on the apartment; give it back.
    std::optional<std::wstring> chosen = RunDialog(owner, start);
    shell->coUninitialize();
    return chosen;
}

}  // namespace vx
