#include "settings/plugin_settings.h"

#include "settings/default_textures_dir.h"
#include "win/text.h"
#include "win/unique_handle.h"

namespace vx {
namespace {

constexpr int kRendererVersion = 9;  // the renderer generation this plug-in is built for
constexpr DWORD kReadCapacityBytes = 4096;

}  // namespace

PluginSettings::PluginSettings(std::string defaultTexturesDir)
    : defaultTexturesDir_(std::move(defaultTexturesDir)),
      identifier_("com.orvane.vantrix"),
      includeAvatarKey_("IncludeAvatar"),
      registryPath_("SOFTWARE\\Orvane\\Vantrix " + std::to_string(kRendererVersion) + "\\Plugins\\VStitcher"),
      texturesDirKey_("TexturesDir") {}

PluginSettings& PluginSettings::Instance() {
    static PluginSettings settings(FindDefaultTexturesDir());
    return settings;
}

std::string PluginSettings::GetIncludeAvatar() const {
    std::string value = ReadRegistryValue(includeAvatarKey_);
    return value.empty() ? std::string("false") : value;
}

std::string PluginSettings::GetTexturesDir() const {
    std::string value = ReadRegistryValue(texturesDirKey_);
    return value.empty() ? defaultTexturesDir_ : value;
}

std::string PluginSettings::ReadRegistryValue(const std::string& name) const {
    UniqueHKey root;
    if (::RegOpenCurrentUser(KEY_READ, root.put()) != ERROR_SUCCESS) return {};
    const std::wstring subkey = Utf8ToWide(registryPath_);
    const std::wstring value = Utf8ToWide(name);
    wchar_t buffer[kReadCapacityBytes / sizeof(wchar_t)] = {};
    DWORD size = kReadCapacityBytes;
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ from being expanded and passed off as REG_SZ.
    const LSTATUS status = ::RegGetValueW(root.get(), subkey.c_str(), value.c_str(), RRF_RT_REG_SZ | RRF_NOEXPAND,
                                          nullptr, buffer, &size);
    root.reset();
    if (status != ERROR_SUCCESS) return {};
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
