// The plug-in's three callback classes. The host calls each Invoke through
// table slot 1, on the host's main thread only.
#pragma once

#include "hostapi/BWPluginAPI.h"

#include <cstdint>

namespace vx {

// Menu entries: id 0 "Render to Vantrix", id 1 "Settings".
class VStitcherMenu final : public BwApiCallbackBase {
public:
    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) override;
};

// Shows an import failure that a worker reported through a deferred request.
class VStitcherImportErrorHandler final : public BwApiCallbackBase {
public:
    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) override;
};

// Events of the settings window: callback id 0 for event kind 4, id 1 for kind 2.
class VStitcherSettings final : public BwApiCallbackBase {
public:
    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) override;
    int32_t windowId = 0;  // the settings window opened last; 0 before the first
};

}  // namespace vx
