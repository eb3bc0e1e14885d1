// The Windows folder picker, on a thread of its own in the single-threaded
// apartment it needs.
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

// Shows the dialog on this thread, which must be one of the plug-in's own and
// not yet in a multi-threaded apartment: it enters a single-threaded one for
// the dialog and leaves it afterwards. Waits for the designer. Never throws.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start) noexcept;

// [main-thread] The window of this thread that is active, to own the picker; may be null.
HWND ActiveWindow() noexcept;

}  // namespace vx
