// What the live-link helper sends, as the plug-in reads it: any bytes at all.
// A frame is taken only whole, within its limit, and what is taken encodes
// back to the very bytes it came from.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/check.h"
#include "livelink/live_link_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < vx::kWireHeaderBytes) return 0;
    unsigned char header[vx::kWireHeaderBytes];
    for (size_t i = 0; i < sizeof header; ++i) header[i] = static_cast<unsigned char>(bytes[i]);
    // A small limit, so that the fuzzer reaches it.
    constexpr size_t kLimit = 64;
    const std::optional<uint32_t> length = vx::FrameLength(header, kLimit);
    if (!length) return 0;
    VX_FUZZ_CHECK(*length >= 1 && *length <= kLimit);
    const std::string frame = bytes.substr(0, vx::kWireHeaderBytes + *length);
    if (frame.size() != vx::kWireHeaderBytes + *length) return 0;
    const std::optional<vx::WireFrame> split = vx::SplitFrame(frame.substr(vx::kWireHeaderBytes));
    if (!split) return 0;
    switch (split->kind) {
    case vx::WireKind::Hello:
        if (const auto hello = vx::DecodeHello(split->body)) VX_FUZZ_CHECK(vx::EncodeHello(*hello) == frame);
        break;
    case vx::WireKind::Query:
        if (const auto query = vx::DecodeQuery(split->body)) VX_FUZZ_CHECK(vx::EncodeQuery(*query) == frame);
        break;
    case vx::WireKind::LogLine: VX_FUZZ_CHECK(vx::EncodeLogLine(split->body) == frame); break;
    case vx::WireKind::Answer:
        if (const auto answer = vx::DecodeAnswer(split->body)) VX_FUZZ_CHECK(vx::EncodeAnswer(*answer) == frame);
        break;
    }
    return 0;
}
