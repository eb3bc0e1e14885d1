// Objects that live from load to unload of the module. The host keeps plain
// pointers to the callback objects, so they must outlive every registration.
#pragma once

#include "plugin/callbacks.h"

#include <string>

namespace vx {

extern VStitcherMenu TheMenu;
extern VStitcherImportErrorHandler TheImportErrorHandler;
extern std::string CurrentGarmentName;  // the garment exported last; host thread only
extern VStitcherSettings TheSettingsWindow;
extern const std::wstring MakerRegistryRoot;  // L"SOFTWARE\\Orvane\\"

}  // namespace vx
