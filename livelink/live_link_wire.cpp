#include "livelink/live_link_wire.h"

#include <utility>

namespace vx {
namespace {

void PutUnsigned(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t GetUnsigned(std::string_view in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

// The header, the kind and the body, in one string for one write.
std::string Frame(WireKind kind, std::string_view body) {
    std::string out;
    out.reserve(kWireHeaderBytes + 1 + body.size());
    PutUnsigned(out, body.size() + 1, 4);
    out += static_cast<char>(kind);
    out.append(body);
    return out;
}

constexpr size_t kQueryBodyBytes = 4 + 4 + 8;

}  // namespace

std::string EncodeHello(uint64_t semaphore) {
    std::string body;
    PutUnsigned(body, semaphore, 8);
    return Frame(WireKind::Hello, body);
}

std::string EncodeQuery(const WireQuery& query) {
    std::string body;
    PutUnsigned(body, static_cast<uint32_t>(query.low), 4);
    PutUnsigned(body, static_cast<uint32_t>(query.high), 4);
    PutUnsigned(body, static_cast<uint64_t>(query.pid), 8);
    return Frame(WireKind::Query, body);
}

std::string EncodeLogLine(std::string_view line) { return Frame(WireKind::LogLine, line); }

std::string EncodeAnswer(const std::optional<std::string>& reply) {
    if (!reply) return Frame(WireKind::Answer, std::string_view("\0", 1));
    std::string body;
    body.reserve(1 + reply->size());
    body += '\1';
    body += *reply;
    return Frame(WireKind::Answer, body);
}

std::optional<uint32_t> FrameLength(const unsigned char (&header)[kWireHeaderBytes], size_t limit) {
    const uint32_t length = static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                            static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
    if (length == 0 || length > limit) return std::nullopt;
    return length;
}

std::optional<WireFrame> SplitFrame(std::string bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto kind = static_cast<WireKind>(static_cast<unsigned char>(bytes[0]));
    switch (kind) {
    case WireKind::Hello:
    case WireKind::Query:
    case WireKind::LogLine:
    case WireKind::Answer: break;
    default: return std::nullopt;
    }
    bytes.erase(0, 1);
    return WireFrame{kind, std::move(bytes)};
}

std::optional<uint64_t> DecodeHello(std::string_view body) {
    if (body.size() != 8) return std::nullopt;
    return GetUnsigned(body, 0, 8);
}

std::optional<WireQuery> DecodeQuery(std::string_view body) {
    if (body.size() != kQueryBodyBytes) return std::nullopt;
    return WireQuery{static_cast<int32_t>(static_cast<uint32_t>(GetUnsigned(body, 0, 4))),
                     static_cast<int32_t>(static_cast<uint32_t>(GetUnsigned(body, 4, 4))),
                     static_cast<int64_t>(GetUnsigned(body, 8, 8))};
}

std::optional<std::optional<std::string>> DecodeAnswer(std::string body) {
    if (body.empty()) return std::nullopt;
    if (body[0] == '\0') {
        if (body.size() != 1) return std::nullopt;
        return std::optional<std::string>();
    }
    if (body[0] != '\1' || body.size() - 1 > kMaxXmlBytes) return std::nullopt;
    body.erase(0, 1);
    return std::optional<std::string>(std::move(body));
}

}  // namespace vx
