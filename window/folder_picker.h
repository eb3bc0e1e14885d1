// The Windows folder picker, on a thread of the plug-in's own in the
// single-threaded apartment it needs.
#pragma once

#include <windows.h>

#include <string>

namespace vx {

// What came of asking for the picker: a folder, none (the designer
// cancelled), or no picker at all, which the page says rather than take it
// for "nothing chosen".
enum class PickOutcome { Chosen, NoneChosen, NotShown };
struct FolderPick {
    PickOutcome outcome = PickOutcome::NotShown;
    std::wstring folder;  // the one chosen
};

// Shows a modal folder picker owned by `owner` (may be null) that opens in
// `start` when that is not empty. Runs on a thread of a single-threaded
// apartment.
using FolderDialog = FolderPick (*)(HWND owner, const std::wstring& start);

// The shell's own picker (IFileOpenDialog for folders).
FolderPick ShowShellFolderDialog(HWND owner, const std::wstring& start);

// Puts in the dialog PickFolder shows (tests use their own); returns the one it replaces.
FolderDialog SetFolderDialog(FolderDialog dialog);

// Shows the dialog on this thread, which must be one of the plug-in's own
// (the shell's dialog leaves its thread in an apartment, with a hidden window
// of COM's) and not in a multi-threaded apartment: it enters a
// single-threaded one for the dialog and leaves it afterwards, and shows no
// picker when it cannot. Waits for the designer. Never throws.
FolderPick PickFolder(HWND owner, const std::wstring& start) noexcept;

// [main-thread] The window of this thread that is active, to own the picker; may be null.
HWND ActiveWindow() noexcept;

}  // namespace vx
