// The plug-in's identifier (hostapi/plugin_descriptor.h) and its two user
// settings, kept in the current user's registry (settings/settings_key_names.h).
// A setting the user has not set may be preset for every user of the machine,
// by the same name below HKEY_LOCAL_MACHINE; the user's own value always wins.
// Nothing of the settings is cached: every getter reads the registry,
// so what the settings window stored is what the next render command sees.
// All texts are UTF-8.
#pragma once

#include "base/thread_annotations.h"
#include "settings/renderer_settings_file.h"
#include "settings/setting_source.h"

#include <string>

namespace vx {

// The two settings a render reads, as their getters give them.
struct RenderSettings {
    std::string texturesDir;
    std::string includeAvatar;
    SettingSource texturesDirSource = SettingSource::Default;
    SettingSource includeAvatarSource = SettingSource::Default;
};

class PluginSettings {
public:
    // Built on the first call (thread-safe); the first call derives the default textures folder.
    static PluginSettings& Instance();
    // Derives it again, for a new session of the plug-in's (BwApiPluginInit):
    // the module may have stayed loaded since the first, and the renderer may
    // have been installed or set up meanwhile.
    void FindDefaultTexturesDirAgain() VX_EXCLUDES(mutex_);

    std::string GetIdentifier() const { return identifier_; }
    std::string GetDefaultTexturesDir() const VX_EXCLUDES(mutex_);
    // Where the default textures folder came from, when it was derived.
    DefaultTexturesOrigin GetDefaultTexturesOrigin() const VX_EXCLUDES(mutex_);

    // The stored text (the user's, else the machine's), or "false".
    std::string GetIncludeAvatar() const;
    // The stored folder (the user's, else the machine's), or the default textures folder.
    std::string GetTexturesDir() const;
    // Both of them and where each came from, from one opening of each settings
    // key; the machine's is opened only when the user's lacks a value.
    RenderSettings GetRenderSettings() const;

    // Whether both values are stored. Never one without the other: when the
    // second cannot be written, the first is put back as it was (or removed
    // again when it was absent).
    [[nodiscard]] bool SaveSettings(const std::string& includeAvatar, const std::string& texturesDir) const noexcept;

    // For tests: a record with a given default folder, without the renderer lookup.
    explicit PluginSettings(std::string defaultTexturesDir);
    explicit PluginSettings(DefaultTexturesOrigin defaultTexturesOrigin);

private:
    mutable Mutex mutex_;  // held only to copy the default in or out
    DefaultTexturesOrigin defaultTexturesOrigin_ VX_GUARDED_BY(mutex_);
    std::string identifier_;
    std::string includeAvatarKey_;
    std::string registryPath_;
    std::string texturesDirKey_;
};

}  // namespace vx
