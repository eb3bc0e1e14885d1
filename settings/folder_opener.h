// Showing a folder in Explorer, and never anything else: no file, no program.
#pragma once

#include <optional>
#include <string>

namespace vx {

// Shows an existing folder in an Explorer window; true when the shell took it.
using FolderOpener = bool (*)(const std::wstring& folder);

// The shell's own: ShellExecuteExW with the folder verb "explore" on the name
// with a final separator, which no program's or document's name can have.
bool ShellOpenFolder(const std::wstring& folder);

// Puts in the opener ShowFolderInExplorer uses (tests use their own); returns the one it replaces.
FolderOpener SetFolderOpener(FolderOpener opener);

// Opens `folder` when it is named in full and is an existing directory now;
// nothing when it was opened, else why not (a text of base/notices.h).
std::optional<std::string> ShowFolderInExplorer(const std::wstring& folder);

}  // namespace vx
