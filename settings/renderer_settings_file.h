// The renderer's own settings file, read from its resource folder: the
// textures folder used when the user stored none.
#pragma once

#include <string>

namespace vx {

// Where the default folder came from, or why there is none.
enum class DefaultTexturesSource {
    SettingsFile,    // the renderer's settings file names it
    NoRenderer,      // no installation of the versions whose settings file counts
    NoSettingsFile,  // the installation has no settings file
    Unreadable,      // the file is there but cannot be opened or read as XML
    NoFolder,        // the file names no textures folder
};

struct DefaultTexturesOrigin {
    std::string folder;  // UTF-8 with "/" as its only separator, or empty text
    DefaultTexturesSource source = DefaultTexturesSource::NoRenderer;
    std::string settingsFile;  // UTF-8: the file read or looked for; empty without an installation
};

// The default textures folder and where it came from: in the settings file of
// the installed renderer, or of a given resource folder (empty: nothing is loaded).
DefaultTexturesOrigin ExplainDefaultTexturesDir();
DefaultTexturesOrigin ExplainDefaultTexturesDirIn(const std::wstring& resourceFolder);

}  // namespace vx
