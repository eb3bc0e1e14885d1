#include "livelink/live_link_pipe.h"

#include "base/clock.h"
#include "base/guard.h"

#include <algorithm>
#include <string>

namespace vx {
namespace {

// What one read asks for at least: a log line and an answer sent together come in one read.
constexpr size_t kReadChunk = 64 * 1024;

// Whether the pipe holds bytes to read by `untilMs`; false when it broke or
// stayed empty so long. It yields at first, since the rest of a frame that has
// begun is usually a moment away, then sleeps.
bool BytesBy(HANDLE pipe, int64_t untilMs) {
    for (int tries = 0;; ++tries) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available > 0) return true;
        if (SteadyNowMs() >= untilMs) return false;
        if (tries < 64)
            ::SwitchToThread();
        else
            ::Sleep(1);
    }
}

}  // namespace

bool WriteWhole(HANDLE pipe, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(pipe, bytes.data(), ask, &put, nullptr) || put == 0) return false;
        bytes.remove_prefix(put);
    }
    return true;
}

bool FrameReader::Hold(size_t size, int64_t untilMs) {
    // What the next frames need stays; what was taken goes, once it is most of the buffer.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    while (buffer_.size() - start_ < size) {
        const size_t missing = size - (buffer_.size() - start_);
        const size_t ask = std::clamp<size_t>(missing, kReadChunk, 1u << 20);
        if (untilMs && !BytesBy(pipe_, untilMs)) return false;
        const size_t held = buffer_.size();
        buffer_.resize(held + ask);
        DWORD got = 0;
        const bool read = ::ReadFile(pipe_, buffer_.data() + held, static_cast<DWORD>(ask), &got, nullptr);
        buffer_.resize(held + (read ? got : 0));
        if (!read || got == 0) return false;
    }
    return true;
}

std::optional<WireFrame> FrameReader::Next(size_t limit) {
    // Out of memory reads as a broken helper: the frame cannot be taken.
    return Guarded(std::optional<WireFrame>(), [&]() -> std::optional<WireFrame> {
        const int64_t until = wholeWithinMs_ ? SteadyNowMs() + wholeWithinMs_ : 0;
        if (!Hold(kWireHeaderBytes, until)) return std::nullopt;
        unsigned char header[kWireHeaderBytes];
        for (size_t i = 0; i < kWireHeaderBytes; ++i) header[i] = static_cast<unsigned char>(buffer_[start_ + i]);
        const std::optional<uint32_t> length = FrameLength(header, limit);
        if (!length || !Hold(kWireHeaderBytes + *length, until)) return std::nullopt;
        std::string bytes = buffer_.substr(start_ + kWireHeaderBytes, *length);
        start_ += kWireHeaderBytes + *length;
        return SplitFrame(std::move(bytes));
    });
}

}  // namespace vx
