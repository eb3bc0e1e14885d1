#include "plugin/menu.h"

#include "handoff/import_job.h"
#include "handoff/recent_renders.h"
#include "settings/plugin_settings.h"

namespace vx {

// Constructed in this order at load and destroyed in reverse at unload.
// The deferred-call object shows the workers' notices and hands the settings
// window the answers its own threads make.
VStitcherImportErrorHandler TheImportErrorHandler{.settingsWindow = &TheSettingsWindow};
std::string CurrentGarmentName;
VStitcherSettings TheSettingsWindow{.deferredCall = &TheImportErrorHandler.callback};

void BeginSession() {
    BeginSettingsSession(TheSettingsWindow);
    TheRecentRenders().Clear();
    // The first session's record is still to be built, and finds it then.
    if (TheSettingsWindow.session > 1) PluginSettings::Instance().FindDefaultTexturesDirAgain();
}

int32_t HostResult(const RenderResult& result) {
    if (const std::optional<int32_t> hostCode = result.exportError()) return *hostCode;
    return static_cast<int32_t>(*result.outcome());
}

int32_t VStitcherMenu::Invoke(BwApiGarment garment, int32_t callbackId, const char*) {
    switch (callbackId) {
    case kRenderMenuId:
        return HostResult(RunRenderCommand(CurrentGarmentName, garment, generation,
                                           {&TheImportErrorHandler.callback, StartImportWorker}));
    case kSettingsMenuId: return OpenSettingsWindow(TheSettingsWindow);
    default: return 1;
    }
}

}  // namespace vx
