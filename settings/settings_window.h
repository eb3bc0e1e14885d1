// The settings window: the HTML page shown by the host and its events.
#pragma once

#include <cstdint>

namespace vx {

// Opens "/settings.html" in a host window and registers for its events. Always 0.
int32_t OpenSettingsWindow();

}  // namespace vx
