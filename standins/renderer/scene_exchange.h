// How the stand-in renderer and the stand-in live-link library meet: each renderer
// process publishes its scene as the file scene-<pid>.xml in one folder, and both
// append what they do to one trace file. Both are chosen by environment variables,
// which the renderer inherits from the process that starts it:
//   VXSTANDIN_DIR    the scene folder; default "VantrixStandIn" in the temporary folder (%TEMP%)
//   VXSTANDIN_TRACE  the trace file (UTF-8, one line per event); no trace when unset
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The variable's value, or nullopt when it is not set.
std::optional<std::wstring> EnvironmentText(const wchar_t* name);

std::filesystem::path SceneFolder();
std::filesystem::path SceneFile(DWORD pid, const std::filesystem::path& folder = SceneFolder());

// Appends `line` and a line feed to the trace file, in one write, so lines of
// processes that trace at the same time never mix.
void Trace(std::string_view line);

}  // namespace standin
