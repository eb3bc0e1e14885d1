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
    // With `wholeWithinMs`, a frame must have come whole that long after Next
    // was called, or it counts as broken: for a reader that calls Next only
    // once it knows a frame is on its way, so that a frame whose header
    // promises more than follows cannot keep it waiting. 0: as long as it takes.
    explicit FrameReader(HANDLE pipe, uint32_t wholeWithinMs = 0) : pipe_(pipe), wholeWithinMs_(wholeWithinMs) {}

    // The next frame of at most `limit` bytes; nothing when the pipe broke, or
    // the other side sent a frame too long, empty, of an unknown kind or, with
    // a time for it, not whole in time. After nothing, the pipe is of no more use.
    std::optional<WireFrame> Next(size_t limit);

private:
    // Until `size` bytes from the current frame on are held; false when the
    // pipe broke or, with `untilMs` (SteadyNowMs), stayed empty until then.
    bool Hold(size_t size, int64_t untilMs);

    HANDLE pipe_;
    uint32_t wholeWithinMs_;
    std::string buffer_;  // bytes read, from the current frame on, past `start_`
    size_t start_ = 0;
};

}  // namespace vx
