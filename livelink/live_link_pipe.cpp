#include "livelink/live_link_pipe.h"

#include "base/guard.h"

#include <algorithm>
#include <string>

namespace vx {
namespace {

bool ReadWhole(HANDLE pipe, void* into, size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        if (!::ReadFile(pipe, at, ask, &got, nullptr) || got == 0) return false;
        at += got;
        size -= got;
    }
    return true;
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

std::optional<WireFrame> ReadFrame(HANDLE pipe, size_t limit) {
    unsigned char header[kWireHeaderBytes];
    if (!ReadWhole(pipe, header, sizeof header)) return std::nullopt;
    const std::optional<uint32_t> length = FrameLength(header, limit);
    if (!length) return std::nullopt;
    // Out of memory reads as a broken helper: the frame cannot be taken.
    return Guarded(std::optional<WireFrame>(), [&]() -> std::optional<WireFrame> {
        std::string bytes(*length, '\0');
        if (!ReadWhole(pipe, bytes.data(), bytes.size())) return std::nullopt;
        return SplitFrame(std::move(bytes));
    });
}

}  // namespace vx
