// The Status view's facts, on a thread of the settings window's own: the
// lookups the render command and the import job make, and the files they name.
// Nothing is loaded, started or opened for writing.
#include "base/clock.h"
#include "base/file_system.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/renderer_versions.h"
#include "base/text.h"
#include "livelink/live_link_files.h"
#include "livelink/live_link_helper.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "settings/plugin_settings.h"
#include "window/settings_reply.h"
#include "window/status_report.h"

#include <windows.h>

namespace vx {
namespace {

StatusInstallation Installed(const ChosenInstallation& found) { return {found.version, found.forAllUsers}; }

std::optional<std::string> Utf8(const std::optional<std::wstring>& text) {
    if (!text) return std::nullopt;
    return WideToUtf8(*text);
}

}  // namespace

StatusReport GatherStatus() {
    StatusReport report;
    // One survey for all the questions: a key or file that more than one of
    // them looks at is looked at once.
    InstallationSurvey survey;

    if (const std::optional<ChosenInstallation> found = survey.BinName(kExecutableVersions)) {
        report.renderer = Installed(*found);
        report.program = Utf8(found->value);
    }

    if (const std::optional<ChosenInstallation> found = survey.BinFolder(kLiveLinkVersions)) {
        report.liveLink = Installed(*found);
        report.liveLinkFolder = Utf8(found->value);
        if (found->value)
            for (const std::wstring& path : LiveLinkLibraryPaths(*found->value, found->version)) {
                const FileFacts file = FileFactsOf(path);
                report.liveLinkFiles.push_back({WideToUtf8(path), file.exists && !file.directory});
            }
    }

    const LiveLinkHelperStatus helper = LiveLinkHelperNow();
    report.liveLinkHelperPid = helper.runningPid;
    report.liveLinkHelperExit = helper.lastExit;
    // An install that copied the DLL alone: every render would end in "live link failed".
    const std::wstring program = LiveLinkHelperPath();
    report.liveLinkHelperProgram = WideToUtf8(program);
    report.liveLinkHelperProgramExists = !program.empty() && Exists(program) && !IsDirectory(program);

    // What the render command reads, and how it tells the default folder.
    const PluginSettings& settings = PluginSettings::Instance();
    RenderSettings stored = settings.GetRenderSettings();
    report.texturesFolder = std::move(stored.texturesDir);
    report.texturesSource = stored.texturesDirSource;
    report.includeAvatar = std::move(stored.includeAvatar);
    report.includeAvatarSource = stored.includeAvatarSource;
    report.defaultTextures = settings.GetDefaultTexturesOrigin();
    report.texturesIsDefault = report.texturesFolder == report.defaultTextures.folder;
    // Asked as the render command asks it, links followed.
    if (IsPlainFolder(report.texturesFolder)) {
        const std::wstring folder = Utf8ToWide(report.texturesFolder);
        report.texturesExists = Exists(folder);
        report.texturesIsFolder = report.texturesExists && IsDirectory(folder);
    }

    if (const std::optional<std::wstring> log = ProcessLogPath(survey)) {
        report.logPath = WideToUtf8(*log);
        const FileFacts file = FileFactsOf(*log);
        report.logExists = file.exists && !file.directory;
        report.logSize = file.size;
        report.logFolderExists = FileFactsOf(log->substr(0, log->rfind(L'\\'))).directory;
    }

    report.renders = TheRecentRenders().Newest();
    report.nowMs = SteadyNowMs();
    return report;
}

std::string StatusAnswerJson(StatusReport (*gather)()) noexcept {
    // An answer that names no fact, so that the page says the status could not be read.
    return Guarded(std::string(kStatusUnavailableJson), [gather] { return StatusJson(gather()); });
}

std::string StatusAnswerJson() noexcept { return StatusAnswerJson(&GatherStatus); }

}  // namespace vx
