#include "settings/plugin_settings.h"

#include "base/guard.h"
#include "base/registry.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "hostapi/plugin_descriptor.h"
#include "settings/renderer_settings_file.h"
#include "settings/settings_key_names.h"

namespace vx {
namespace {

// REG_SZ only, unexpanded; a value that does not fit, its terminator
// included, is unreadable.
constexpr StringRead kSettingRead{RegistryTypes::StringOnly, 4096};  // bytes

}  // namespace

// A test's folder stands for one that a settings file named.
PluginSettings::PluginSettings(std::string defaultTexturesDir)
    : PluginSettings(DefaultTexturesOrigin{
          defaultTexturesDir,
          defaultTexturesDir.empty() ? DefaultTexturesSource::NoRenderer : DefaultTexturesSource::SettingsFile,
          {}}) {}

PluginSettings::PluginSettings(DefaultTexturesOrigin defaultTexturesOrigin)
    : defaultTexturesOrigin_(std::move(defaultTexturesOrigin)),
      identifier_(kPluginDescriptor.identifier),
      includeAvatarKey_(WideToUtf8(kIncludeAvatarValue)),
      registryPath_(WideToUtf8(SettingsKeyPath())),
      texturesDirKey_(WideToUtf8(kTexturesDirValue)) {}

PluginSettings& PluginSettings::Instance() {
    static PluginSettings settings(ExplainDefaultTexturesDir());
    return settings;
}

void PluginSettings::FindDefaultTexturesDirAgain() {
    DefaultTexturesOrigin found = ExplainDefaultTexturesDir();
    MutexLock lock(mutex_);
    defaultTexturesOrigin_ = std::move(found);
}

std::string PluginSettings::GetDefaultTexturesDir() const {
    MutexLock lock(mutex_);
    return defaultTexturesOrigin_.folder;
}

DefaultTexturesOrigin PluginSettings::GetDefaultTexturesOrigin() const {
    MutexLock lock(mutex_);
    return defaultTexturesOrigin_;
}

namespace {

// An empty stored value counts as none stored.
std::string StoredOr(std::optional<std::string> value, const std::string& fallback) {
    return value && !value->empty() ? std::move(*value) : fallback;
}

}  // namespace

std::string PluginSettings::GetIncludeAvatar() const { return StoredOr(ReadRegistryValue(includeAvatarKey_), "false"); }

std::string PluginSettings::GetTexturesDir() const {
    return StoredOr(ReadRegistryValue(texturesDirKey_), GetDefaultTexturesDir());
}

namespace {

// Read where SaveSettings writes: HKEY_CURRENT_USER. (The root of the calling
// thread's user, RegOpenCurrentUser, is the same one for the host's threads,
// and opening it costs a millisecond under Wine at every read.)
UniqueHKey OpenSettingsKey(const std::string& path) {
    return OpenKey(HKEY_CURRENT_USER, Utf8ToWide(path).c_str(), KEY_QUERY_VALUE);
}

std::optional<std::string> ReadSetting(HKEY key, const std::string& name) {
    if (!key) return std::nullopt;
    const std::optional<std::wstring> text = TryReadString(key, nullptr, Utf8ToWide(name).c_str(), kSettingRead);
    if (!text) return std::nullopt;
    return WideToUtf8(*text);
}

}  // namespace

RenderSettings PluginSettings::GetRenderSettings() const {
    const UniqueHKey key = OpenSettingsKey(registryPath_);
    return {StoredOr(ReadSetting(key.get(), texturesDirKey_), GetDefaultTexturesDir()),
            StoredOr(ReadSetting(key.get(), includeAvatarKey_), "false")};
}

std::optional<std::string> PluginSettings::ReadRegistryValue(const std::string& name) const {
    return ReadSetting(OpenSettingsKey(registryPath_).get(), name);
}

namespace {

// A value as it was before a save, to put back when the save cannot finish.
struct PreviousValue {
    bool present = false;
    RegistryValue value;
};

// Absent counts as read; nullopt when the value is there but cannot be read.
std::optional<PreviousValue> ReadPreviousValue(HKEY key, const std::wstring& name) {
    PreviousValue previous;
    const LSTATUS status = ReadValue(key, name.c_str(), previous.value);
    if (status == ERROR_FILE_NOT_FOUND) return PreviousValue{};
    if (status != ERROR_SUCCESS) return std::nullopt;
    previous.present = true;
    return previous;
}

LSTATUS Restore(HKEY key, const std::wstring& name, const PreviousValue& previous) {
    if (!previous.present) return ::RegDeleteValueW(key, name.c_str());
    return WriteValue(key, name.c_str(), previous.value.type, previous.value.data.data(),
                      static_cast<DWORD>(previous.value.data.size()));
}

}  // namespace

LSTATUS PluginSettings::WriteRegistryValue(HKEY key, const std::string& name, const std::string& text) {
    return WriteString(key, Utf8ToWide(name).c_str(), Utf8ToWide(text));
}

bool PluginSettings::SaveSettings(const std::string& includeAvatar, const std::string& texturesDir) const noexcept {
    return Guarded(false, [&] {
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
        if (WriteString(key.get(), avatarName.c_str(), avatarText) != ERROR_SUCCESS) return false;
        if (WriteString(key.get(), folderName.c_str(), folderText) != ERROR_SUCCESS) {
            // Should this fail as well, nothing is left to try; the save is a failure either way.
            Restore(key.get(), avatarName, *previous);
            return false;
        }
        return true;
    });
}

}  // namespace vx
