// Showing a folder in Explorer, and never anything else: no file, no program.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>

namespace vx {

// The shell's ShellExecuteExW, or a test's own in its place.
using ShellExecuteFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW* info);

// Puts in the function ShellOpenFolder calls (tests use their own; null: the
// shell's, bound when first needed); returns the one it replaces.
ShellExecuteFunction SetShellExecute(ShellExecuteFunction execute);

// Shows an existing folder in an Explorer window; true when the shell has
// opened it. ShellExecuteExW with the folder verb "explore" on the name with a
// final separator, which no program's or document's name can have, in a
// single-threaded apartment and told not to return before the verb has run,
// so that its answer is the verb's own and not the hand-off's. Waits for the
// shell, and enters an apartment: only on a thread of the plug-in's own,
// never on the host's thread or a pool worker.
bool ShellOpenFolder(const std::wstring& folder);

// Opens `folder` when it is named in full and is an existing directory now;
// nothing when it was opened, else why not (a text of base/notices.h).
std::optional<std::string> ShowFolderInExplorer(const std::wstring& folder);

}  // namespace vx
