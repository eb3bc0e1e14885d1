#include "export/render_command.h"

#include "base/file_system.h"
#include "base/guard.h"
#include "base/notices.h"
#include "base/path_append.h"
#include "base/text.h"
#include "export/export_claims.h"
#include "export/export_request.h"
#include "export/file_name.h"
#include "hostapi/host_string.h"
#include "hostapi/message_box.h"
#include "settings/plugin_settings.h"

#include <algorithm>
#include <utility>

namespace vx {
namespace {

// A relative folder is no folder: the host would write relative to its current
// folder, and the job later remove that name wherever the current folder is then.
// Nor is one that only looks like a folder (a device, a namespace, a trailing
// blank): the window's Save refuses the same ones.
// Whether it exists and what it is, for the claim, from one look at it. A folder
// whose existence cannot be decided counts as missing, so the user is asked.
ExportFolder LookAt(const std::string& folder) {
    return IsPlainFolder(folder) ? ExamineExportFolder(folder) : ExportFolder{};
}

// The file always lies directly in the folder: the name is one cleaned element.
// "/" is the only separator, so the path goes into the JSON request without
// escapes; the renderer and the removal get this same text.
std::string ExportFilePath(const std::string& folder, const std::string& fileName) {
    std::string path = folder;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.back() != '/') path += '/';
    return path + fileName + ".fbx";
}

}  // namespace

const char* RenderResult::description() const noexcept {
    if (exportError_) return "the host's export failed";
    switch (outcome_) {
    case RenderOutcome::HandedOver: return "exported and handed over";
    case RenderOutcome::NotExported: return "not exported: cancelled, or no folder to export into";
    case RenderOutcome::WorkerNotStarted: return "exported, but no worker could take the file";
    case RenderOutcome::StillSending: return "not exported: a running job still owns the file";
    }
    return "unknown";
}

RenderResult RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment, HostGeneration generation,
                              const ImportHandOff& handOff) {
    {
        HostString name;
        BwApiGarmentNameGet(garment, name.Handle());
        currentGarmentName = name.Text();
    }
    const PluginSettings& settings = PluginSettings::Instance();
    const std::string defaultFolder = settings.GetDefaultTexturesDir();
    // Both settings at one look into the registry.
    const RenderSettings stored = settings.GetRenderSettings();
    std::string folder = stored.texturesDir;
    ExportFolder examined = LookAt(folder);

    if (!examined.exists && folder != defaultFolder) {
        const std::string question = UseDefaultFolderQuestion(folder, defaultFolder);
        int32_t answer = 0;
        BwApiWndMessageBox(question.c_str(), kMessageBoxQuestion, &answer);
        if (answer == kMessageBoxCancelled) return RenderOutcome::NotExported;
        folder = defaultFolder;
        examined = LookAt(folder);
    }

    // A missing default is the host's to report; an empty, relative or other unusable one cannot be used.
    if (!IsPlainFolder(folder)) {
        ShowNotice(kNoTexturesFolderNotice);
        return RenderOutcome::NotExported;
    }

    const std::string modelName = CleanFileName(currentGarmentName);
    const std::string filePath = ExportFilePath(folder, modelName);
    // The job still running on this file may remove it at any moment, and its
    // renderer may not have read it yet: exporting over it would lose both.
    if (const ExportClaim attempt = ClaimExportFile(filePath, currentGarmentName, examined); !attempt) {
        ShowNotice(StillSendingNotice(attempt.holder));
        return RenderOutcome::StillSending;
    }
    // Until a worker has taken the file, the claim is the command's to release.
    ScopeExit claim([&filePath]() noexcept { ReleaseExportFile(filePath); });
    const std::string request = BuildExportRequest(generation, filePath, stored.includeAvatar);

    const int32_t result = BwApiRenderExport3DObject(garment, request.c_str());
    if (result != 0) {
        ShowNotice(ExportErrorText(result));
        return RenderResult::ExportError(result);
    }

    // In place before the worker exists, so its failure request finds a handler.
    BwApiUpdateSessionFunctionSet_v2(handOff.errorHandler);
    if (!Guarded(false, [&] { return handOff.startWorker(modelName, filePath); })) {
        // Nobody else will remove the file now.
        RemoveFile(Utf8ToWide(filePath));
        ShowNotice(ImportFailedNotice(kWorkerNotStartedReason));
        return RenderOutcome::WorkerNotStarted;
    }
    claim.Dismiss();
    return RenderOutcome::HandedOver;
}

}  // namespace vx
