// Objects that live from load to unload of the module. The host keeps plain
// pointers to the callback objects, so they must outlive every registration.
// The menu, made for the module's host generation, lives in entry.cpp.
#pragma once

#include "handoff/import_job.h"
#include "settings/settings_window.h"

#include <string>

namespace vx {

extern VStitcherImportErrorHandler TheImportErrorHandler;
extern std::string CurrentGarmentName;  // the garment exported last; host thread only
extern VStitcherSettings TheSettingsWindow;

}  // namespace vx
