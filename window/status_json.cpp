#include "base/json_text.h"
#include "window/status_report.h"

#include <string_view>

namespace vx {
namespace {

void Installation(JsonObject& object, const StatusInstallation& found) {
    object.Number("version", found.version);
    object.Bool("for_all_users", found.forAllUsers);
}

const char* SourceName(DefaultTexturesSource source) {
    switch (source) {
    case DefaultTexturesSource::SettingsFile: return "settings-file";
    case DefaultTexturesSource::NoRenderer: return "no-renderer";
    case DefaultTexturesSource::NoSettingsFile: return "no-settings-file";
    case DefaultTexturesSource::Unreadable: return "unreadable";
    case DefaultTexturesSource::NoFolder: return "no-folder";
    }
    return "unknown";
}

const char* SourceName(SettingSource source) {
    switch (source) {
    case SettingSource::User: return "user";
    case SettingSource::Machine: return "machine";
    case SettingSource::Default: return "default";
    }
    return "unknown";
}

void Setting(JsonObject& settings, std::string_view key, const std::string& value, SettingSource source) {
    JsonObject setting(settings.Key(key));
    setting.Text("value", value);
    setting.Text("source", SourceName(source));
}

const char* OutcomeName(JobOutcome outcome) {
    switch (outcome) {
    case JobOutcome::Waiting: return "waiting";
    case JobOutcome::Arrived: return "arrived";
    case JobOutcome::Failed: return "failed";
    }
    return "unknown";
}

}  // namespace

namespace {

void Write(JsonObject& root, const StatusReport& r) {
    if (r.renderer) {
        JsonObject renderer(root.Key("renderer"));
        Installation(renderer, *r.renderer);
        renderer.NullableText("program", r.program);
    } else {
        root.Key("renderer") += "null";
    }
    if (r.liveLink) {
        JsonObject liveLink(root.Key("live_link"));
        Installation(liveLink, *r.liveLink);
        liveLink.NullableText("folder", r.liveLinkFolder);
        std::string& files = liveLink.Key("files");
        files += '[';
        for (size_t i = 0; i < r.liveLinkFiles.size(); ++i) {
            if (i) files += ',';
            JsonObject file(files);
            file.Text("path", r.liveLinkFiles[i].path);
            file.Bool("exists", r.liveLinkFiles[i].exists);
        }
        files += ']';
    } else {
        root.Key("live_link") += "null";
    }
    {
        JsonObject helper(root.Key("live_link_helper"));
        helper.Bool("running", r.liveLinkHelperPid.has_value());
        if (r.liveLinkHelperPid)
            helper.Number("pid", *r.liveLinkHelperPid);
        else
            helper.Key("pid") += "null";
        if (r.liveLinkHelperExit)
            helper.Number("last_exit_code", *r.liveLinkHelperExit);
        else
            helper.Key("last_exit_code") += "null";
        helper.NullableText("program", r.liveLinkHelperProgram.empty()
                                           ? std::nullopt
                                           : std::optional<std::string>(r.liveLinkHelperProgram));
        helper.Bool("program_exists", r.liveLinkHelperProgramExists);
    }
    {
        JsonObject textures(root.Key("textures"));
        textures.Text("folder", r.texturesFolder);
        textures.Bool("exists", r.texturesExists);
        textures.Bool("is_folder", r.texturesIsFolder);
        textures.Bool("is_default", r.texturesIsDefault);
        JsonObject origin(textures.Key("default"));
        origin.Text("folder", r.defaultTextures.folder);
        origin.Text("source", SourceName(r.defaultTextures.source));
        origin.NullableText("settings_file", r.defaultTextures.settingsFile.empty()
                                                 ? std::nullopt
                                                 : std::optional<std::string>(r.defaultTextures.settingsFile));
    }
    {
        JsonObject settings(root.Key("settings"));
        Setting(settings, "include_avatar", r.includeAvatar, r.includeAvatarSource);
        Setting(settings, "textures_dir", r.texturesFolder, r.texturesSource);
    }
    {
        JsonObject log(root.Key("log"));
        log.NullableText("path", r.logPath);
        log.Bool("exists", r.logExists);
        log.Number("size", static_cast<long long>(r.logSize));
        log.Bool("folder_exists", r.logFolderExists);
    }
    std::string& renders = root.Key("renders");
    renders += '[';
    for (size_t i = 0; i < r.renders.size(); ++i) {
        const RenderRecord& job = r.renders[i];
        if (i) renders += ',';
        JsonObject render(renders);
        render.Text("garment", job.garment);
        render.Text("started", job.startedAt);
        render.Text("outcome", OutcomeName(job.outcome));
        const int64_t seconds = job.outcome == JobOutcome::Waiting ? (r.nowMs - job.startedMs) / 1000 : job.seconds;
        render.Number("seconds", seconds < 0 ? 0 : seconds);
        if (job.outcome == JobOutcome::Failed) render.Text("reason", job.reason);
        if (job.outcome == JobOutcome::Failed && job.rendererExit) {
            JsonObject ended(render.Key("renderer_exit"));
            ended.Number("after_ms", job.rendererExit->afterMs);
            ended.Number("exit_code", job.rendererExit->exitCode);
        }
        if (job.outcome == JobOutcome::Failed && job.helperExit) render.Number("helper_exit_code", *job.helperExit);
        if (!job.leftFile.empty()) render.Text("left_file", job.leftFile);
    }
    renders += ']';
}

}  // namespace

std::string StatusJson(const StatusReport& r) {
    std::string out;
    {
        JsonObject root(out);
        Write(root, r);
    }
    return out;
}

}  // namespace vx
