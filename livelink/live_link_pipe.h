// Frames (livelink/live_link_wire.h) over the anonymous pipes between the
// plug-in and its live-link helper. Each call blocks until its whole frame has
// gone or come, so a reader waits for a frame only once it knows one is coming.
#pragma once

#include "livelink/live_link_wire.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Writes all of `bytes`; false when the pipe broke first.
bool WriteWhole(HANDLE pipe, std::string_view bytes);

// The frames coming in on one pipe. It reads what the pipe holds, so that
// frames sent close together cost one read between them, and keeps what
// belongs to the next frame for it.
class FrameReader {
public:
    explicit FrameReader(HANDLE pipe) : pipe_(pipe) {}

    // The next frame of at most `limit` bytes; nothing when the pipe broke, or
    // the other side sent a frame too long, empty or of an unknown kind. After
    // nothing, the pipe is of no more use.
    std::optional<WireFrame> Next(size_t limit);

private:
    // Until `size` bytes from the current frame on are held; false when the pipe broke.
    bool Hold(size_t size);

    HANDLE pipe_;
    std::string buffer_;  // bytes read, from the current frame on, past `start_`
    size_t start_ = 0;
};

}  // namespace vx
