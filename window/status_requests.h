// The requests of the settings page's Status view. The host's thread only
// hands them off: each is answered from a pool worker of its own.
#pragma once

#include "window/settings_window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Hands off `text` when it is the status request or the request
// to open the trace log's folder, and gives Invoke's result; nothing for any
// other text.
std::optional<int32_t> HandleStatusRequest(VStitcherSettings& window, std::string_view text) VX_REQUIRES(TheHostThread);

// Opens the folder of the trace log in Explorer when it is an existing
// folder; nothing when it was opened, else why not. Waits for the shell's
// answer, so never on the host's thread.
std::optional<std::string> OpenLogFolder();

}  // namespace vx
