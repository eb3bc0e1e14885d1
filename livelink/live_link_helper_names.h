// The live-link helper program as the plug-in starts it: shipped beside the
// plug-in's DLL, and started from there by full path.
#pragma once

namespace vx {

inline constexpr const wchar_t* kLiveLinkHelperFileName = L"VantrixLiveLink.exe";
// The helper's command line: "<path>" --pipes <input handle> <output handle>,
// the two handles it inherits, in decimal.
inline constexpr const wchar_t* kLiveLinkHelperPipesSwitch = L"--pipes";

}  // namespace vx
