// The Windows folder picker, run in the single-threaded apartment it needs
// whatever the calling thread's apartment is.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vx {

// Shows a modal folder picker owned by `owner` (may be null) that opens in
// `start` when that is not empty. Runs on a thread of a single-threaded
// apartment. The chosen folder, or nullopt when none was chosen.
using FolderDialog = std::optional<std::wstring> (*)(HWND owner, const std::wstring& start);

// The shell's own picker (IFileOpenDialog for folders).
std::optional<std::wstring> ShowShellFolderDialog(HWND owner, const std::wstring& start);

// Puts in the dialog PickFolder shows (tests use their own); returns the one it replaces.
FolderDialog SetFolderDialog(FolderDialog dialog);

// Shows the dialog on this thread when its apartment allows it (COM left as
// it was found), else on a short-lived thread of its own while this one
// waits, still dispatching its window messages until that thread has ended;
// a quit that comes meanwhile is posted again then. Never throws.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start) noexcept;

// The window of this thread that is active, to own the picker; may be null.
HWND ActiveWindow() noexcept;

}  // namespace vx
