// Frames (livelink/live_link_wire.h) over the anonymous pipes between the
// plug-in and its live-link helper. Each call blocks until its whole frame has
// gone or come, so a reader waits for a frame only once it knows one is coming.
#pragma once

#include "livelink/live_link_wire.h"

#include <windows.h>

#include <optional>
#include <string_view>

namespace vx {

// Writes all of `bytes`; false when the pipe broke first.
bool WriteWhole(HANDLE pipe, std::string_view bytes);
// One frame of at most `limit` bytes; nothing when the pipe broke, or the
// other side sent a frame too long, empty or of an unknown kind.
std::optional<WireFrame> ReadFrame(HANDLE pipe, size_t limit);

}  // namespace vx
