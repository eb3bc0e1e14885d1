#include "plugin/module_objects.h"

#include "handoff/status_report.h"

namespace vx {

// Constructed in this order at load and destroyed in reverse at unload.
VStitcherImportErrorHandler TheImportErrorHandler;
std::string CurrentGarmentName;
// The settings window cannot see the import jobs; the status comes from here.
VStitcherSettings TheSettingsWindow{.statusAnswer = &StatusAnswerJson};

}  // namespace vx
