// The values the renderer's installer writes, by the names the lookup reads
// them under: on the maker key (base/registry_root.h) in either hive, and on
// each version key below it ("Vantrix 9"). The installer chooses these names;
// they stay as they are.
#pragma once

namespace vx {

// On the maker key: the active installation's folder path ("...\Vantrix 9\"),
// and the name of its version key ("Vantrix 9").
inline constexpr const wchar_t* kActivePathValue = L"VantrixActivePath";
inline constexpr const wchar_t* kActiveVersionValue = L"VantrixVersion";
// The active path names its folder after the product: its version follows the
// last letter of this name (VersionFromActivePath, lookup/version_text.h).
inline constexpr const wchar_t* kActivePathProductName = L"Vantrix";

// On a version key: the renderer's program, its binary folder (which holds the
// live-link library) and its resource folder (its settings file, the trace log).
inline constexpr const wchar_t* kBinNameValue = L"BinName";
inline constexpr const wchar_t* kBinFolderValue = L"BinFolder";
inline constexpr const wchar_t* kResourceFolderValue = L"ResourceFolder";

}  // namespace vx
