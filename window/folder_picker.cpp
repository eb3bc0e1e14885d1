#include "window/folder_picker.h"

#include "base/com_apartment.h"
#include "base/com_ref.h"
#include "base/get_proc.h"
#include "base/guard.h"
#include "base/unique_handle.h"
#include "window/settings_window_names.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>

namespace vx {
namespace {

std::atomic<FolderDialog> TheDialog{&ShowShellFolderDialog};

// COM's and the shell's functions, bound the first time the picker is wanted
// instead of imported: a plug-in importing them would load ole32 and shell32
// with everything they need into every host at every load, which is most of
// what loading the plug-in then costs, for a button that many designers never
// press. They stay loaded once bound. The apartment is base/com_apartment.h's.
struct ShellFunctions {
    decltype(&::CoCreateInstance) coCreateInstance = nullptr;
    decltype(&::CoTaskMemFree) coTaskMemFree = nullptr;
    decltype(&::SHCreateItemFromParsingName) shCreateItemFromParsingName = nullptr;
    bool bound = false;
};

ShellFunctions BindShellFunctions() {
    const HMODULE ole32 = LoadSystemLibrary(L"ole32.dll"), shell32 = LoadSystemLibrary(L"shell32.dll");
    ShellFunctions f;
    f.bound = BindProc(ole32, "CoCreateInstance", f.coCreateInstance) &&
              BindProc(ole32, "CoTaskMemFree", f.coTaskMemFree) &&
              BindProc(shell32, "SHCreateItemFromParsingName", f.shCreateItemFromParsingName);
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

FolderPick RunDialog(HWND owner, const std::wstring& start) noexcept {
    return Guarded(FolderPick{}, [&] { return TheDialog.load()(owner, start); });
}

}  // namespace

FolderPick ShowShellFolderDialog(HWND owner, const std::wstring& start) {
    const FolderPick notShown{PickOutcome::NotShown, {}}, noneChosen{PickOutcome::NoneChosen, {}};
    const ShellFunctions* shell = Shell();
    if (!shell) return notShown;
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(shell->coCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                       dialog.put_void())))
        return notShown;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) return notShown;
    // FOS_NOCHANGEDIR: the host's current folder is the host's.
    if (FAILED(
            dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR)))
        return notShown;
    dialog->SetTitle(kFolderPickerTitle);
    if (!start.empty()) {
        ComRef<IShellItem> folder;
        if (SUCCEEDED(shell->shCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, folder.put_void())))
            dialog->SetFolder(folder.get());
    }
    // Cancel comes back as a failure of its own; any other is a picker that
    // never came up.
    if (const HRESULT shown = dialog->Show(owner); FAILED(shown))
        return shown == HRESULT_FROM_WIN32(ERROR_CANCELLED) ? noneChosen : notShown;
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) return noneChosen;
    UniqueTaskMemText path;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) || !path) return noneChosen;
    return {PickOutcome::Chosen, path.get()};
}

FolderDialog SetFolderDialog(FolderDialog dialog) { return TheDialog.exchange(dialog); }

HWND ActiveWindow() noexcept {
    // Asked on the host's thread, whose active window it is: user32 is bound
    // alone, as every windowed host has it loaded already.
    static const auto getActiveWindow =
        GetProc<decltype(&::GetActiveWindow)>(LoadSystemLibrary(L"user32.dll"), "GetActiveWindow");
    return getActiveWindow ? getActiveWindow() : nullptr;
}

FolderPick PickFolder(HWND owner, const std::wstring& start) noexcept {
    const ComApartment apartment(kStaFlags);
    if (!apartment.entered()) return {PickOutcome::NotShown, {}};
    return RunDialog(owner, start);
}

}  // namespace vx
