#include "export/render_command.h"

#include "export/export_request.h"
#include "export/file_name.h"
#include "handoff/import_job.h"
#include "plugin/host_string.h"
#include "plugin/module_objects.h"
#include "settings/plugin_settings.h"
#include "win/text.h"

#include <array>
#include <filesystem>
#include <utility>

namespace vx {
namespace {

// What the command returns when the export succeeded but no worker could take the file.
constexpr int32_t kWorkerNotStarted = 2;
// The settings window's own words for a folder that cannot be used.
constexpr const char* kNoFolderNotice = "Textures directory must be an exisiting directory";

bool FolderExists(const std::string& folder) {
    // A folder whose existence cannot be decided counts as missing, so the user is asked.
    std::error_code ec;
    return std::filesystem::exists(Utf8Path(folder), ec) && !ec;
}

// The file always lies directly in the folder: the name is one cleaned element.
std::string ExportFilePath(const std::string& folder, const std::string& fileName) {
    return PathToUtf8(Utf8Path(folder) / Utf8Path(fileName)) + ".fbx";
}

void ShowNotice(const std::string& text) {
    int32_t answer = 0;
    BwApiWndMessageBox(text.c_str(), 0, &answer);
}

}  // namespace

std::string ExportErrorText(int32_t code) {
    static constexpr std::array<const char*, 27> texts = {
        "API NOT SUPPORTED",  // -27
        "NO SNAPSHOT AVAILABLE. THE AVATAR MUST BE DRESSED BEFORE THE GARMENT CAN BE TRANSFERED TO VANTRIX",
        "USER ACTION ONLY",
        "MATERIAL TYPE IS GROUP MATERIAL",
        nullptr,  // -23 has no text of its own
        "SET MATERIAL WRONG TYPE",
        "DEPRECATED FUNCTION",
        "INVALID IDENTIFIER",
        "SHAPE INCOMPLETE",
        "INVALID CONTEXT",
        "WRONG POINT TYPE",
        "OBJECT NOT FOUND",
        "USER DATA KEY INVALID",
        "POINT CREATION FAILED",
        "RENAMING FAILED",
        "SYMMETRY",
        "SIZE MISMATCH",
        "PARAMETER NOT FOUND",
        "EDGE POINTS METHOD",
        "OBJECT DELETION FAILED",
        "OBJECT CREATION FAILED",
        "GARMENT SIZE",
        "GARMENT ID MISMATCH",
        "INVALID GARMENT",
        "PARAMS INVALID",
        "INTERNAL ERROR",
        "UNDEFINED",  // -1
    };
    const char* text = nullptr;
    if (code >= -27 && code <= -1) text = texts[static_cast<size_t>(code + 27)];
    return std::string("Export failed with error: ") + (text ? text : "UNKNOWN");
}

int32_t RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment) {
    return RunRenderCommand(currentGarmentName, garment, StartImportWorker);
}

int32_t RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment, WorkerStarter startWorker) {
    {
        HostString name;
        BwApiGarmentNameGet(garment, name.Handle());
        currentGarmentName = name.Text();
    }
    const PluginSettings& settings = PluginSettings::Instance();
    const std::string defaultFolder = settings.GetDefaultTexturesDir();
    std::string folder = settings.GetTexturesDir();

    if (!FolderExists(folder) && folder != defaultFolder) {
        const std::string question = "The path " + folder + " is invalid so the path " +
                                     settings.GetDefaultTexturesDir() + " will be used instead";
        int32_t answer = 0;
        BwApiWndMessageBox(question.c_str(), 1, &answer);
        if (answer == 2) return 1;
        folder = defaultFolder;
    }

    // No folder at all would make the path relative: the host would write into
    // whatever its current folder is, and the worker later remove that name there.
    if (folder.empty()) {
        ShowNotice(kNoFolderNotice);
        return 1;
    }

    const std::string modelName = CleanFileName(currentGarmentName);
    const std::string filePath = ExportFilePath(folder, modelName);
    const std::string request = BuildExportRequest(filePath, settings.GetIncludeAvatar());

    const int32_t result = BwApiRenderExport3DObject(garment, request.c_str());
    if (result != 0) {
        ShowNotice(ExportErrorText(result));
        return result;
    }

    // In place before the worker exists, so its failure request finds a handler.
    BwApiUpdateSessionFunctionSet_v2(&TheImportErrorHandler);
    bool started = false;
    try {
        started = startWorker(modelName, filePath);
    } catch (...) {
        started = false;
    }
    if (!started) {
        // Nobody else will remove the file now.
        std::error_code ec;
        std::filesystem::remove(Utf8Path(filePath), ec);
        ShowNotice("Import failed with error: COULD NOT START THE IMPORT");
        return kWorkerNotStarted;
    }
    return 0;
}

}  // namespace vx
