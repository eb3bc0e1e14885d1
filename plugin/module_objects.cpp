#include "plugin/module_objects.h"

namespace vx {

// Constructed in this order at load and destroyed in reverse at unload.
VStitcherImportErrorHandler TheImportErrorHandler;
std::string CurrentGarmentName;
VStitcherSettings TheSettingsWindow;

}  // namespace vx
