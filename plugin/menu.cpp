#include "export/render_command.h"
#include "plugin/callbacks.h"
#include "plugin/guard.h"
#include "plugin/module_objects.h"
#include "settings/settings_window.h"

namespace vx {

int32_t VStitcherMenu::Invoke(BwApiGarment garment, int32_t callbackId, const char*) {
    return Guarded(1, [&]() -> int32_t {
        switch (callbackId) {
        case 0:
            return RunRenderCommand(CurrentGarmentName, garment);
        case 1:
            return OpenSettingsWindow();
        default:
            return 1;
        }
    });
}

}  // namespace vx
