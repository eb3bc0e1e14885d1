#include "settings/plugin_settings.h"

#include "base/guard.h"
#include "base/registry.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "hostapi/plugin_descriptor.h"
#include "settings/renderer_settings_file.h"
#include "settings/settings_key_names.h"

#include <utility>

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

// Read where SaveSettings writes, HKEY_CURRENT_USER, and the machine's presets
// by the same path. (The root of the calling thread's user, RegOpenCurrentUser,
// is the same one for the host's threads, and opening it costs a millisecond
// under Wine at every read.) The plug-in is 64-bit: HKEY_LOCAL_MACHINE's view
// is the one a 64-bit package writes.
UniqueHKey OpenSettingsKey(HKEY hive, const std::string& path) {
    return OpenKey(hive, Utf8ToWide(path).c_str(), KEY_QUERY_VALUE);
}

std::optional<std::string> ReadSetting(HKEY key, const std::string& name) {
    if (!key) return std::nullopt;
    const std::optional<std::wstring> text = TryReadString(key, nullptr, Utf8ToWide(name).c_str(), kSettingRead);
    if (!text) return std::nullopt;
    return WideToUtf8(*text);
}

// An empty value counts as none stored, as does one of another type or too long.
std::optional<std::string> UsableSetting(HKEY key, const std::string& name) {
    std::optional<std::string> value = ReadSetting(key, name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// The two keys a setting is looked for in, the machine's opened at its first need.
class SettingsKeys {
public:
    explicit SettingsKeys(const std::string& path) : path_(path), user_(OpenSettingsKey(HKEY_CURRENT_USER, path)) {}

    // The user's value, else the machine's, else the fallback.
    std::pair<std::string, SettingSource> Read(const std::string& name, const std::string& fallback) {
        if (std::optional<std::string> own = UsableSetting(user_.get(), name))
            return {std::move(*own), SettingSource::User};
        if (!machineOpened_) {
            machine_ = OpenSettingsKey(HKEY_LOCAL_MACHINE, path_);
            machineOpened_ = true;
        }
        if (std::optional<std::string> preset = UsableSetting(machine_.get(), name))
            return {std::move(*preset), SettingSource::Machine};
        return {fallback, SettingSource::Default};
    }

private:
    const std::string& path_;
    UniqueHKey user_;
    UniqueHKey machine_;
    bool machineOpened_ = false;
};

}  // namespace

std::string PluginSettings::GetIncludeAvatar() const {
    return SettingsKeys(registryPath_).Read(includeAvatarKey_, "false").first;
}

std::string PluginSettings::GetTexturesDir() const {
    return SettingsKeys(registryPath_).Read(texturesDirKey_, GetDefaultTexturesDir()).first;
}

RenderSettings PluginSettings::GetRenderSettings() const {
    SettingsKeys keys(registryPath_);
    auto [folder, folderSource] = keys.Read(texturesDirKey_, GetDefaultTexturesDir());
    auto [avatar, avatarSource] = keys.Read(includeAvatarKey_, "false");
    return {std::move(folder), std::move(avatar), folderSource, avatarSource};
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
    if (!previous.present) return DeleteValue(key, name.c_str());
    return WriteValue(key, name.c_str(), previous.value.type, previous.value.data.data(),
                      static_cast<DWORD>(previous.value.data.size()));
}

}  // namespace

bool PluginSettings::SaveSettings(const std::string& includeAvatar, const std::string& texturesDir) const noexcept {
    return Guarded(false, [&] {
        // Everything that can throw happens before the first write, so an
        // exception can never leave one value written without the other.
        const std::wstring avatarName = Utf8ToWide(includeAvatarKey_);
        const std::wstring folderName = Utf8ToWide(texturesDirKey_);
        const std::wstring avatarText = Utf8ToWide(includeAvatar);
        const std::wstring folderText = Utf8ToWide(texturesDir);
        // Created with its missing parents; a volatile parent, a policy or a
        // key without write access for this user refuses it.
        const UniqueHKey key =
            CreateKey(HKEY_CURRENT_USER, Utf8ToWide(registryPath_).c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE);
        if (!key) return false;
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
