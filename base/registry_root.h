// Where the renderer's maker keeps its registry keys, below a hive: the
// renderer's installations and the plug-in's own settings alike.
#pragma once

#include <string>

namespace vx {

inline const std::wstring MakerRegistryRoot = L"SOFTWARE\\Orvane\\";
// The installer names each version key after the product and its major version: "Vantrix 9".
inline const std::wstring VersionKeyPrefix = L"Vantrix ";

// A version's key below a hive: "SOFTWARE\Orvane\Vantrix 9".
inline std::wstring VersionKeyPath(int version) {
    return MakerRegistryRoot + VersionKeyPrefix + std::to_wstring(version);
}

}  // namespace vx
