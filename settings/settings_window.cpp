// TEMP-PLACEHOLDER
#include "settings/settings_window.h"
#include "plugin/callbacks.h"
namespace vx {
int32_t OpenSettingsWindow() { return 0; }
int32_t VStitcherSettings::Invoke(BwApiGarment, int32_t, const char*) { return 0; }
}
