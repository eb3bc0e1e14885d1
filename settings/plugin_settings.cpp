#include "settings/plugin_settings.h"

#include "base/registry_root.h"
#include "base/renderer_versions.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "settings/default_textures_dir.h"

namespace vx {
namespace {

constexpr DWORD kReadCapacityBytes = 4096;

}  // namespace

PluginSettings::PluginSettings(std::string defaultTexturesDir)
    : defaultTexturesDir_(std::move(defaultTexturesDir)),
      identifier_("com.orvane.vantrix"),
      includeAvatarKey_("IncludeAvatar"),
      registryPath_(WideToUtf8(MakerRegistryRoot + VersionKeyPrefix) + std::to_string(kRendererVersion) +
                    "\\Plugins\\VStitcher"),
      texturesDirKey_("TexturesDir") {}

PluginSettings& PluginSettings::Instance() {
    static PluginSettings settings(FindDefaultTexturesDir());
    return settings;
}

namespace {

// An empty stored value counts as none stored.
std::string StoredOr(std::optional<std::string> value, const std::string& fallback) {
    return value && !value->empty() ? std::move(*value) : fallback;
}

}  // namespace

std::string PluginSettings::GetIncludeAvatar() const { return StoredOr(ReadRegistryValue(includeAvatarKey_), "false"); }

std::string PluginSettings::GetTexturesDir() const {
    return StoredOr(ReadRegistryValue(texturesDirKey_), defaultTexturesDir_);
}

std::optional<std::string> PluginSettings::ReadRegistryValue(const std::string& name) const {
    UniqueHKey root;
    if (::RegOpenCurrentUser(KEY_READ, root.put()) != ERROR_SUCCESS) return std::nullopt;
    const std::wstring subkey = Utf8ToWide(registryPath_);
    const std::wstring value = Utf8ToWide(name);
    wchar_t buffer[kReadCapacityBytes / sizeof(wchar_t)] = {};
    DWORD size = kReadCapacityBytes;
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ from being expanded and passed off as REG_SZ.
    const LSTATUS status =
        ::RegGetValueW(root.get(), subkey.c_str(), value.c_str(), RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, buffer, &size);
    root.reset();
    if (status != ERROR_SUCCESS) return std::nullopt;
    buffer[std::size(buffer) - 1] = L'\0';
    return WideToUtf8(buffer);
}

void PluginSettings::WriteRegistryValue(HKEY key, const std::string& name, const std::string& text) {
    const std::wstring wideName = Utf8ToWide(name);
    const std::wstring wideText = Utf8ToWide(text);
    const auto bytes = static_cast<DWORD>((wideText.size() + 1) * sizeof(wchar_t));
    ::RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideText.c_str()), bytes);
}

void PluginSettings::SaveSettings(const std::string& includeAvatar, const std::string& texturesDir) const {
    UniqueHKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Utf8ToWide(registryPath_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return;
    WriteRegistryValue(key.get(), includeAvatarKey_, includeAvatar);
    WriteRegistryValue(key.get(), texturesDirKey_, texturesDir);
}

}  // namespace vx
