// The messages between the plug-in and its live-link helper process, as bytes.
// Pure logic. Each message is a frame: its length (4 bytes, little-endian, the
// kind byte included), a kind byte and its body. Either side takes only frames
// of its kind and size; anything else means the other side has failed.
#pragma once

#include "base/xml_parse.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class WireKind : uint8_t {
    // To the helper.
    Hello = 'H',  // the handle, in the helper, of the semaphore it counts its frames on
    Query = 'Q',  // one arrival check's calls
    // From the helper.
    LogLine = 'L',  // one finished line of the trace log, as the loader wrote it
    Answer = 'A',   // the end of a check: the copied reply, or none
};

inline constexpr size_t kWireHeaderBytes = 4;
// The largest frame the helper may send: a reply as long as the parser takes, and its kind and flag.
inline constexpr size_t kMaxHelperFrameBytes = kMaxXmlBytes + 2;
// The largest the plug-in sends: a query.
inline constexpr size_t kMaxPluginFrameBytes = 1 + 4 + 4 + 8;

struct WireQuery {
    int32_t low = 0;
    int32_t high = 0;
    int64_t pid = 0;

    bool operator==(const WireQuery&) const = default;
};

// One frame read back: its kind and the bytes after the kind.
struct WireFrame {
    WireKind kind;
    std::string body;
};

std::string EncodeHello(uint64_t semaphore);
std::string EncodeQuery(const WireQuery& query);
std::string EncodeLogLine(std::string_view line);
// A reply copied while the library's text was valid, or none (no query
// object, no connection, no text, or a text past the parser's limit).
std::string EncodeAnswer(const std::optional<std::string>& reply);

// The length a frame's header announces, when it lies within 1 and `limit`.
std::optional<uint32_t> FrameLength(const unsigned char (&header)[kWireHeaderBytes], size_t limit);
// A frame's bytes after its header; nothing for an unknown kind or an empty frame.
std::optional<WireFrame> SplitFrame(std::string bytes);

// Each body, checked for its exact length and form; nothing when it is not one.
std::optional<uint64_t> DecodeHello(std::string_view body);
std::optional<WireQuery> DecodeQuery(std::string_view body);
// The outer optional: a well-formed answer; the inner: the reply it carries.
std::optional<std::optional<std::string>> DecodeAnswer(std::string body);

}  // namespace vx
