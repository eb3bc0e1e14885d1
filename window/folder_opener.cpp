#include "window/folder_opener.h"

#include "base/com_apartment.h"
#include "base/file_system.h"
#include "base/get_proc.h"
#include "base/guard.h"
#include "base/notices.h"
#include "base/path_append.h"
#include "base/text.h"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>

namespace vx {
namespace {

std::atomic<ShellExecuteFunction> TheExecute{nullptr};

// Bound when a folder is first shown instead of imported, like the folder
// picker's: imported, shell32 and what it needs would load into every host
// with the plug-in, for a button few designers press. It stays loaded.
decltype(&::ShellExecuteExW) BoundShellExecuteEx() {
    static const auto shellExecuteEx =
        GetProc<decltype(&::ShellExecuteExW)>(LoadSystemLibrary(L"shell32.dll"), "ShellExecuteExW");
    return shellExecuteEx;
}

}  // namespace

ShellExecuteFunction SetShellExecute(ShellExecuteFunction execute) { return TheExecute.exchange(execute); }

bool ShellOpenFolder(const std::wstring& folder) {
    const auto shellExecuteEx = BoundShellExecuteEx();
    if (!shellExecuteEx) return false;
    // The shell's verbs may be COM objects that want a single-threaded
    // apartment; a thread already in another keeps it, as it was found.
    const ComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // A name that ends in a separator can only be a folder's: should it be a
    // program or a document by now, the shell finds no such file and runs or
    // opens nothing (it would, whatever the verb, under the name alone).
    std::wstring name = folder;
    if (name.empty() || (name.back() != L'\\' && name.back() != L'/')) name += L'\\';
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error box of the shell's own: the page says it. Without NOASYNC the
    // shell may run the verb after returning (it does in a multi-threaded
    // apartment), and a failure would then be answered as success.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"explore";
    info.lpFile = name.c_str();
    info.nShow = SW_SHOWNORMAL;
    const ShellExecuteFunction execute = TheExecute.load();
    return (execute ? execute : shellExecuteEx)(&info) != FALSE;
}

std::optional<std::string> ShowFolderInExplorer(const std::wstring& folder) {
    std::wstring path = folder;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    // Named in full, or it would be looked for from the host's current folder.
    if (!IsAbsoluteFolder(WideToUtf8(path))) return std::string(kLogFolderMissingReason);
    if (!Exists(path)) return std::string(kLogFolderMissingReason);
    if (!IsDirectory(path)) return std::string(kLogFolderNotAFolderReason);
    if (Guarded(false, [&] { return ShellOpenFolder(path); })) return std::nullopt;
    return std::string(kLogFolderNotOpenedReason);
}

}  // namespace vx
