#include "settings/plugin_settings.h"

#include "base/registry_root.h"
#include "base/renderer_versions.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "settings/default_textures_dir.h"

#include <atomic>
#include <vector>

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

namespace {

std::atomic<RegistryValueSetter> TheValueSetter{&::RegSetValueExW};

LSTATUS SetValue(HKEY key, const std::wstring& name, DWORD type, const BYTE* data, DWORD bytes) {
    return TheValueSetter.load()(key, name.c_str(), 0, type, data, bytes);
}

// A value as it was before a save, to put back when the save cannot finish.
struct PreviousValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Absent counts as read; nullopt when the value is there but cannot be read.
std::optional<PreviousValue> ReadPreviousValue(HKEY key, const std::wstring& name) {
    PreviousValue value;
    DWORD capacity = 0;
    // Another program may make the value longer between the size query and the read.
    for (int attempt = 0; attempt < 4; ++attempt) {
        value.data.resize(capacity);
        DWORD bytes = capacity;
        const LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.type,
                                                  value.data.empty() ? nullptr : value.data.data(), &bytes);
        if (status == ERROR_FILE_NOT_FOUND) return PreviousValue{};
        if (status == ERROR_SUCCESS && bytes <= capacity) {
            value.data.resize(bytes);
            value.present = true;
            return value;
        }
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
        capacity = bytes;
    }
    return std::nullopt;
}

LSTATUS Restore(HKEY key, const std::wstring& name, const PreviousValue& value) {
    if (!value.present) return ::RegDeleteValueW(key, name.c_str());
    return SetValue(key, name, value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
}

LSTATUS WriteText(HKEY key, const std::wstring& name, const std::wstring& text) {
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

}  // namespace

RegistryValueSetter SetRegistryValueSetter(RegistryValueSetter setter) { return TheValueSetter.exchange(setter); }

LSTATUS PluginSettings::WriteRegistryValue(HKEY key, const std::string& name, const std::string& text) {
    return WriteText(key, Utf8ToWide(name), Utf8ToWide(text));
}

bool PluginSettings::SaveSettings(const std::string& includeAvatar, const std::string& texturesDir) const noexcept {
    try {
        // Everything that can throw happens before the first write, so an
        // exception can never leave one value written without the other.
        const std::wstring avatarName = Utf8ToWide(includeAvatarKey_);
        const std::wstring folderName = Utf8ToWide(texturesDirKey_);
        const std::wstring avatarText = Utf8ToWide(includeAvatar);
        const std::wstring folderText = Utf8ToWide(texturesDir);
        UniqueHKey key;
        // Created with its missing parents; a volatile parent, a policy or a
        // key without write access for this user refuses it.
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, Utf8ToWide(registryPath_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
            return false;
        // Without the include-avatar value as it was, a failed second write
        // could not be undone: then nothing is written.
        const std::optional<PreviousValue> previous = ReadPreviousValue(key.get(), avatarName);
        if (!previous) return false;
        if (WriteText(key.get(), avatarName, avatarText) != ERROR_SUCCESS) return false;
        if (WriteText(key.get(), folderName, folderText) != ERROR_SUCCESS) {
            // Should this fail as well, nothing is left to try; the save is a failure either way.
            Restore(key.get(), avatarName, *previous);
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vx
