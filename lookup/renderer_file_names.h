// The files the plug-in looks for, or writes, in the renderer's installation
// folders (lookup/renderer_registry_names.h), by the names the renderer and
// the developers know them by; they stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// In the resource folder: the renderer's own settings file of a major
// version, "VX" + version + "Settings.xml" ("VX9Settings.xml").
inline constexpr std::wstring_view kRendererSettingsFilePrefix = L"VX";
inline constexpr std::wstring_view kRendererSettingsFileSuffix = L"Settings.xml";
inline std::wstring RendererSettingsFileName(int rendererMajorVersion) {
    std::wstring name(kRendererSettingsFilePrefix);
    name += std::to_wstring(rendererMajorVersion);
    name += kRendererSettingsFileSuffix;
    return name;
}

// In the resource folder: the plug-in's trace log.
inline constexpr const wchar_t* kTraceLogFileName = L"sceneapi.log";

// In the binary folder: the live-link query library, its base name followed by
// one of the suffixes, tried in this order. Major versions 6 and later name it
// the one way, earlier ones the other (LiveLinkBaseName, livelink/vantrixlive_loader.h).
inline constexpr const wchar_t* kLiveLinkBaseName = L"orvvantrixlive6_";
inline constexpr const wchar_t* kLegacyLiveLinkBaseName = L"orvvantrixlive";
inline constexpr const wchar_t* kLiveLinkSuffixes[] = {L"32.so", L"64.so"};
// The library's one export the plug-in calls (livelink/live_link_tables.h).
inline constexpr const char* kLiveLinkInitializeExport = "vantrix_live_initialize";

}  // namespace vx
