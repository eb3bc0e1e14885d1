// What the settings page's Status view shows: what the next "Render to Vantrix"
// would use, found with the same lookups the render command and the import job
// make, and what the last jobs did. The record and its JSON are pure logic.
#pragma once

#include "handoff/recent_renders.h"
#include "settings/renderer_settings_file.h"
#include "settings/setting_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

// An installation a lookup chose.
struct StatusInstallation {
    int version = 0;
    bool forAllUsers = false;  // registered for all users rather than this one
};

struct StatusFile {
    std::string path;  // UTF-8
    bool exists = false;
};

// Every path UTF-8.
struct StatusReport {
    // The program the import job would start, and whose installation.
    std::optional<StatusInstallation> renderer;  // nothing when no installation is found
    std::optional<std::string> program;          // nothing: the job ends in "not found"

    // The live-link library the job would ask, and whose installation.
    std::optional<StatusInstallation> liveLink;
    std::optional<std::string> liveLinkFolder;  // its binary folder
    std::vector<StatusFile> liveLinkFiles;      // the files it would try, in its order
    // The process the library runs in, away from the host's.
    std::optional<uint32_t> liveLinkHelperPid;   // nothing while none runs: the next poll starts one
    std::optional<uint32_t> liveLinkHelperExit;  // how the last one that ended during a poll ended
    std::string liveLinkHelperProgram;           // where it is started from; empty when that cannot be told
    bool liveLinkHelperProgramExists = false;

    // The folder the next render would export into, and where it came from.
    std::string texturesFolder;  // empty: none
    SettingSource texturesSource = SettingSource::Default;
    bool texturesExists = false;
    bool texturesIsFolder = false;
    bool texturesIsDefault = false;
    DefaultTexturesOrigin defaultTextures;  // as found when the plug-in was loaded

    // Whether the next render exports the avatar, as stored, and where it came from.
    std::string includeAvatar;
    SettingSource includeAvatarSource = SettingSource::Default;

    // The developers' trace log.
    std::optional<std::string> logPath;  // nothing when no installation names its folder
    bool logExists = false;
    uint64_t logSize = 0;
    bool logFolderExists = false;

    std::vector<RenderRecord> renders;  // the newest first
    int64_t nowMs = 0;                  // the steady clock's reading, for the seconds of waiting jobs
};

// The report as one line of JSON (the schema is in docs/page-protocol.md), valid UTF-8
// whatever the texts hold.
std::string StatusJson(const StatusReport& report);

// The report as of now. Loads nothing, but may wait on the registry and the
// file system (a share that has gone away): never on the host's thread.
StatusReport GatherStatus();
// What `gather` reports, as JSON; kStatusUnavailableJson should anything fail.
std::string StatusAnswerJson(StatusReport (*gather)()) noexcept;
// GatherStatus's: the settings window's status answer.
std::string StatusAnswerJson() noexcept;

}  // namespace vx
