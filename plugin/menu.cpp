#include "plugin/menu.h"

#include "export/render_command.h"
#include "handoff/status_report.h"

namespace vx {

// Constructed in this order at load and destroyed in reverse at unload.
VStitcherImportErrorHandler TheImportErrorHandler;
std::string CurrentGarmentName;
// The settings window cannot see the import jobs; the status comes from here.
VStitcherSettings TheSettingsWindow{.statusAnswer = &StatusAnswerJson};

int32_t VStitcherMenu::Invoke(BwApiGarment garment, int32_t callbackId, const char*) {
    switch (callbackId) {
    case kRenderMenuId:
        return RunRenderCommand(CurrentGarmentName, garment, generation,
                                {&TheImportErrorHandler.callback, StartImportWorker});
    case kSettingsMenuId: return OpenSettingsWindow(TheSettingsWindow);
    default: return 1;
    }
}

}  // namespace vx
