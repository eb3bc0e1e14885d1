// The frames between the plug-in and its live-link helper: what each side
// takes, and that nothing else is taken.
#include "livelink/live_link_wire.h"
#include "base/unique_handle.h"
#include "livelink/live_link_pipe.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <thread>

namespace {

std::optional<uint32_t> LengthOf(const std::string& frame, size_t limit) {
    unsigned char header[vx::kWireHeaderBytes] = {};
    for (size_t i = 0; i < sizeof header && i < frame.size(); ++i) header[i] = static_cast<unsigned char>(frame[i]);
    return vx::FrameLength(header, limit);
}

// A frame as the reader takes it apart: its length checked, then its kind.
std::optional<vx::WireFrame> Read(const std::string& frame, size_t limit) {
    const std::optional<uint32_t> length = LengthOf(frame, limit);
    if (!length || frame.size() != vx::kWireHeaderBytes + *length) return std::nullopt;
    return vx::SplitFrame(frame.substr(vx::kWireHeaderBytes));
}

TEST(LiveLinkWire, EachMessageComesBackAsItWasSent) {
    const vx::WireQuery query{8, 9, -1234567890123};
    const auto q = Read(vx::EncodeQuery(query), vx::kMaxPluginFrameBytes);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->kind, vx::WireKind::Query);
    EXPECT_EQ(vx::DecodeQuery(q->body), query);

    const auto hello = Read(vx::EncodeHello(0x1234'5678'9ABC), vx::kMaxPluginFrameBytes);
    ASSERT_TRUE(hello);
    EXPECT_EQ(vx::DecodeHello(hello->body), 0x1234'5678'9ABCu);

    const std::string line("a.cpp:1 - 10:00:00.000 DEBUG4:  \0 inside\n", 41);
    const auto log = Read(vx::EncodeLogLine(line), vx::kMaxHelperFrameBytes);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->kind, vx::WireKind::LogLine);
    EXPECT_EQ(log->body, line) << "every byte, a NUL included";

    for (const std::optional<std::string>& reply :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("<scene/>")}) {
        const auto answer = Read(vx::EncodeAnswer(reply), vx::kMaxHelperFrameBytes);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->kind, vx::WireKind::Answer);
        EXPECT_EQ(vx::DecodeAnswer(answer->body), std::optional<std::optional<std::string>>(reply));
    }
}

TEST(LiveLinkWire, AFrameLengthIsTakenFromOneUpToTheLimit) {
    struct Case {
        unsigned char header[4];
        size_t limit;
        std::optional<uint32_t> length;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 100, std::nullopt},    // no kind byte
        {{1, 0, 0, 0}, 100, 1u},              // the kind alone
        {{100, 0, 0, 0}, 100, 100u},          // at the limit
        {{101, 0, 0, 0}, 100, std::nullopt},  // one past it
        {{0x00, 0x01, 0, 0}, 256, 256u},      // little-endian
        {{0xFF, 0xFF, 0xFF, 0xFF}, 100, std::nullopt},
        {{0x02, 0x00, 0x00, 0x01}, vx::kMaxHelperFrameBytes, 0x0100'0002u},  // 16 MiB + 2: a whole reply
        {{0x03, 0x00, 0x00, 0x01}, vx::kMaxHelperFrameBytes, std::nullopt},  // a byte past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.header[0]) + " " + std::to_string(c.limit));
        EXPECT_EQ(vx::FrameLength(c.header, c.limit), c.length);
    }
    EXPECT_EQ(vx::kMaxHelperFrameBytes, vx::kMaxXmlBytes + 2) << "the longest reply the parser takes fits";
    EXPECT_TRUE(Read(vx::EncodeAnswer(std::string(vx::kMaxXmlBytes, 'x')), vx::kMaxHelperFrameBytes));
    EXPECT_FALSE(Read(vx::EncodeAnswer(std::string(vx::kMaxXmlBytes + 1, 'x')), vx::kMaxHelperFrameBytes));
}

TEST(LiveLinkWire, BodiesOfAnotherShapeAreRefused) {
    EXPECT_FALSE(vx::SplitFrame(""));
    EXPECT_FALSE(vx::SplitFrame("X")) << "an unknown kind";
    EXPECT_FALSE(vx::SplitFrame(std::string(1, '\0')));
    const std::string query = vx::EncodeQuery({8, 9, 42}).substr(vx::kWireHeaderBytes + 1);
    EXPECT_FALSE(vx::DecodeQuery(query.substr(1))) << "one byte short";
    EXPECT_FALSE(vx::DecodeQuery(query + '\0')) << "one byte long";
    EXPECT_FALSE(vx::DecodeHello(std::string(7, '\1')));
    EXPECT_FALSE(vx::DecodeHello(std::string(9, '\1')));
    EXPECT_FALSE(vx::DecodeAnswer("")) << "no flag";
    EXPECT_FALSE(vx::DecodeAnswer(std::string("\0x", 2))) << "no reply, yet bytes after";
    EXPECT_FALSE(vx::DecodeAnswer("\2<scene/>")) << "a flag of neither kind";
}

// Over a real pipe: a frame too long is refused before its body is read, and
// a pipe closed in the middle of a frame gives no frame.
TEST(LiveLinkWire, APipeGivesWholeFramesOnly) {
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
    vx::UniqueHandleKernel reader(read), writer(write);

    const std::string big = vx::EncodeAnswer(std::string(1u << 20, 'm'));  // more than the pipe's buffer
    std::thread sender([&] { EXPECT_TRUE(vx::WriteWhole(writer.get(), big + vx::EncodeLogLine("next"))); });
    vx::FrameReader frames(reader.get());
    const auto first = frames.Next(vx::kMaxHelperFrameBytes);
    const auto second = frames.Next(vx::kMaxHelperFrameBytes);
    sender.join();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body.size(), (1u << 20) + 1);
    EXPECT_EQ(second->body, "next");

    EXPECT_TRUE(vx::WriteWhole(writer.get(), vx::EncodeLogLine(std::string(200, 'x'))));
    EXPECT_FALSE(frames.Next(100)) << "longer than the reader takes";

    // A helper that ends in the middle of a frame.
    ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
    reader.reset(read);
    writer.reset(write);
    const std::string cut = vx::EncodeLogLine("cut short");
    EXPECT_TRUE(vx::WriteWhole(writer.get(), cut.substr(0, cut.size() - 3)));
    writer.reset();
    vx::FrameReader cutShort(reader.get());
    EXPECT_FALSE(cutShort.Next(vx::kMaxHelperFrameBytes));
}

}  // namespace
