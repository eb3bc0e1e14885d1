#include "plugin/menu.h"

#include "export/render_command.h"

namespace vx {

// Constructed in this order at load and destroyed in reverse at unload.
VStitcherImportErrorHandler TheImportErrorHandler;
std::string CurrentGarmentName;
VStitcherSettings TheSettingsWindow;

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
