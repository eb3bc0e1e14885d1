// The file rules of the log on sinks of the test's own, so that each case
// starts with the file not yet open.
#include "log/log_sink.h"
#include "base/path_append.h"
#include "log/log.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <io.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Tests the log from its text helpers up to the file. The first tests compare prefixes, level
// names, streamed values, joined paths and the time with fixed or standard-stream results. The
// later ones drive a sink through Write, File and Close on real files in temporary folders. A sink
// gets its folder from a callback, asked on each attempt to open and no more once the file is
// open. Files are read back in binary, so a written "\n" is expected as "\r\n".
TEST(LogLine, PrefixNamesTheSourceFileAlone) {
    const std::pair<const char*, const char*> files[] = {
        {"C:\\src\\livelink\\vantrixlive_loader.cpp", "vantrixlive_loader.cpp"},
        {"/home/dev/src/livelink/vantrixlive_loader.cpp", "vantrixlive_loader.cpp"},
        {"vantrixlive_loader.cpp", "vantrixlive_loader.cpp"},
        {"a\\b/c.cpp", "c.cpp"},
        {"a/b\\c.cpp", "c.cpp"},
        {"dir\\", ""},
    };
    // The name starts after the last separator of either kind, so "a\\b/c.cpp" and "a/b\\c.cpp"
    // both give "c.cpp:42 - 01:02:03.004 WARNING:  ". A path that ends in a separator leaves the
    // name empty and the prefix starts with ":42".
    for (const auto& [path, name] : files)
        EXPECT_EQ(vx::FormatLinePrefix(path, 42, "01:02:03.004", vx::logWARNING),
                  std::string(name) + ":42 - 01:02:03.004 WARNING:  ");

    // Indexed by the level's own value, so the order here must follow the enum: a level added in
    // the middle needs its name at the same place.
    const char* names[] = {"ERROR", "WARNING", "INFO", "DEBUG", "DEBUG1", "DEBUG2", "DEBUG3", "DEBUG4", "NONE"};
    for (int level = vx::logERROR; level <= vx::logNONE; ++level)
        EXPECT_STREQ(vx::FILELog::LevelName(static_cast<vx::LogLevel>(level)), names[level]);
    EXPECT_EQ(vx::FILELog::Threshold(), vx::logDEBUG4);
}

// The message reads as a standard stream would have written it: the log's lines
// have always been made that way, and readers of old logs expect that form.
TEST(LogLine, MessagePartsReadAsAStreamWritesThem) {
    int value = 0;
    const std::string text = "a text";
    char mutableText[] = "mutable";
    // Runs one writer on both kinds of stream. Taking the expected text from a standard stream
    // avoids spelling out pointer formats, which differ between libraries and builds.
    const auto both = [](auto&& write) {
        vx::LogStream ours;
        std::ostringstream stream;
        write(ours);
        write(stream);
        return std::pair(ours.str(), stream.str());
    };
    const std::pair<std::string, std::string> cases[] = {
        both([&](auto& s) { s << "literal " << text << ' ' << std::string_view("view"); }),
        both([&](auto& s) { s << mutableText; }),
        both([&](auto& s) { s << static_cast<void*>(nullptr) << ' ' << static_cast<const void*>(&value); }),
        both([&](auto& s) { s << &value << ' ' << static_cast<const int*>(&value); }),
        both([&](auto& s) { s << 0 << ' ' << -12 << ' ' << INT_MIN << ' ' << INT_MAX; }),
        both([&](auto& s) { s << LLONG_MIN << ' ' << ULLONG_MAX << ' ' << 42u << ' ' << static_cast<short>(-7); }),
        both([&](auto& s) {
            // A stream treats both one-byte types as characters, so the end reads "AB" and not
            // "6566", while the DWORD stays a number above INT_MAX.
            s << static_cast<DWORD>(4000000000u) << ' ' << static_cast<uint8_t>(65) << static_cast<signed char>(66);
        }),
        both([&](auto& s) { s << true << false; }),
    };
    for (const auto& [ours, stream] : cases) EXPECT_EQ(ours, stream);
}

TEST(LogLine, JoinPathAlwaysInsertsABackslash) {
    EXPECT_EQ(vx::JoinPath(L"C:\\res", L"sceneapi.log"), L"C:\\res\\sceneapi.log");
    // A folder that already ends in a backslash gets a second one; the join doesn't look at the
    // end of its first part.
    EXPECT_EQ(vx::JoinPath(L"C:\\res\\", L"sceneapi.log"), L"C:\\res\\\\sceneapi.log");
}

TEST(LogLine, NowTimeIsHoursMinutesSecondsAndMilliseconds) {
    // Fields have a fixed width: 7 milliseconds must read ".007", and nine o'clock "09".
    EXPECT_TRUE(std::regex_match(vx::NowTime(), std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3})")))
        << vx::NowTime();
}

// A sink on a folder of the test's own; counts how often it asks for the folder.
class LogSinkTest : public testing::Test {
protected:
    fs::path LogPath() const { return folder_ / L"sceneapi.log"; }
    vx::LogSink& Sink() { return sink_; }

    // Order matters: folder_ is initialised from temp_, and members are destroyed in reverse, so
    // the sink goes before the folder that holds its file.
    vxtest::TempDir temp_{L"vxlog"};
    fs::path folder_ = temp_.Path();
    std::atomic<int> asked_{0};
    // Reads folder_ at each call, so a test can change the folder after the sink is built and the
    // next attempt to open sees it.
    vx::LogSink sink_{[this] {
        ++asked_;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widens the window for a second open
        return folder_.wstring();
    }};
};

// Reads just the end, which spares loading 20 MiB. If the file is shorter than `bytes`, the seek
// fails and the result stays all NULs, so a comparison with text fails.
std::string Tail(const fs::path& path, std::uintmax_t bytes) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(-static_cast<std::streamoff>(bytes), std::ios::end);
    std::string tail(bytes, '\0');
    in.read(tail.data(), static_cast<std::streamsize>(bytes));
    return tail;
}

TEST(LogSinkOpen, AppendsBelowTwentyMebibytesAndStartsAfreshAtThem) {
    struct Case {
        const char* name;
        // Empty means no file at all, which differs from a file of size 0.
        std::optional<std::uintmax_t> existing;  // size of the log before the first line
        bool appended;
    };
    const Case cases[] = {
        {"no file yet", std::nullopt, true},
        {"small log", 6, true},
        {"one byte below the limit", vx::kLogRestartSize - 1, true},
        {"at the limit", vx::kLogRestartSize, false},
        {"above the limit", vx::kLogRestartSize + 4096, false},
    };
    const std::string line = "livelink.cpp:7 - 10:00:00.000 DEBUG4:  hello\n";
    const std::string written = "livelink.cpp:7 - 10:00:00.000 DEBUG4:  hello\r\n";  // text mode
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TempDir temp(L"vxlog");
        const fs::path path = temp.Path() / L"sceneapi.log";
        std::error_code ec;
        if (c.existing) {
            vxtest::WriteFile(path, "old\r\n!");
            // The text above is 6 bytes, so the small log keeps it unchanged; the larger sizes
            // extend it with zeros.
            fs::resize_file(path, *c.existing, ec);  // sparse: quick even at 20 MiB
            EXPECT_FALSE(ec);
            if (ec) continue;
        }
        {
            // The inner scope ends the sink before the file is measured.
            vx::LogSink sink([&] { return temp.Path().wstring(); });
            sink.Write(line);
            sink.Write(line);
        }
        // A written line is 46 bytes, so the small log ends at 6 + 92 = 98 and one at the limit at
        // 92. One byte below the limit, the first line already takes the file past it, yet the
        // second is still appended: the size counts only on opening.
        const std::uintmax_t before = c.appended ? c.existing.value_or(0) : 0;
        EXPECT_EQ(fs::file_size(path, ec), before + 2 * written.size());
        EXPECT_EQ(Tail(path, 2 * written.size()), written + written);
        if (c.appended && c.existing == 6u) {
            EXPECT_EQ(vxtest::ReadFile(path), "old\r\n!" + written + written);
        }
    }
}

TEST_F(LogSinkTest, NoFolderMeansNoFileNoMessageAndAnotherTryNextTime) {
    folder_.clear();
    testing::internal::CaptureStderr();
    Sink().Write("lost\n");
    Sink().Write("lost\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Sink().File(), nullptr);
    // Two for the statements and one for File(), which tries to open the file as well.
    EXPECT_EQ(asked_, 3);
}

TEST_F(LogSinkTest, UnopenableFileReportsAtEveryStatement) {
    // Two ways to fail: the sink doesn't create a missing folder, and a directory already has the
    // log's name.
    const fs::path folders[] = {temp_.Path() / L"missing", temp_.Path() / L"log-is-a-folder"};
    std::error_code ec;
    fs::create_directories(folders[1] / L"sceneapi.log", ec);
    const std::regex twoLines("could not open log file:\r?\nopening log: [^\r\n]+\r?\n");
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.string());
        folder_ = folder;
        testing::internal::CaptureStderr();
        Sink().Write("lost\n");
        Sink().Write("lost\n");
        const std::string err = testing::internal::GetCapturedStderr();
        // Counts separate matches, one for each Write. The capture ends before File() is called,
        // since that makes an attempt of its own.
        const auto reports = std::distance(std::sregex_iterator(err.begin(), err.end(), twoLines), {});
        EXPECT_EQ(reports, 2) << err;
        EXPECT_EQ(err.find("could not open log file:"), 0u) << err;
        EXPECT_EQ(Sink().File(), nullptr);
    }
}

// A UTF-16 unit narrowed to its low byte can be NUL (U+4E00 in a folder name):
// the line keeps its whole length.
TEST_F(LogSinkTest, LinesAreWrittenAtTheirFullLengthNulBytesIncluded) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs; a string made from a plain char pointer would end at the first
    // one.
    const std::string lines[] = {
        "plain line\n"s,
        "C:\\Textures \0 and after\n"s,
        "\0\0 starts with two\n"s,
        "ends in one \0\n"s,
    };
    std::string expected;
    for (const auto& line : lines) {
        Sink().Write(line);
        expected += line.substr(0, line.size() - 1) + "\r\n";  // text mode
    }
    Sink().Close();
    EXPECT_EQ(vxtest::ReadFile(LogPath()), expected);
}

TEST_F(LogSinkTest, TheFileIsNotInheritedAndClosingLetsItGo) {
    Sink().Write("first\n");
    FILE* f = Sink().File();
    ASSERT_NE(f, nullptr);
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f))), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << "a renderer started meanwhile would keep the log open";
    // Shows that the probe fails while the log is open, without which its success after Close
    // would prove nothing.
    EXPECT_FALSE(vxtest::OpensExclusively(LogPath()));

    Sink().Close();
    EXPECT_TRUE(vxtest::OpensExclusively(LogPath()));
    // A statement after all opens the file afresh and appends.
    Sink().Write("second\n");
    Sink().Close();
    EXPECT_EQ(vxtest::ReadFile(LogPath()), "first\r\nsecond\r\n");
}

TEST_F(LogSinkTest, FirstStatementsOnManyThreadsOpenOnceAndKeepLinesWhole) {
    constexpr int kThreads = 8, kLines = 1000;
    // Holds the threads back until all are created, so that their first statements collide.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kLines; ++i)
                Sink().Write("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                             std::string(100, static_cast<char>('a' + t)) + "\n");
        });
    go = true;
    for (auto& th : threads) th.join();
    // A thread that arrives during the callback's 20 ms must wait for the first one's open instead
    // of asking for the folder itself.
    EXPECT_EQ(asked_, 1);

    std::ifstream in(LogPath(), std::ios::binary);
    // One letter and 99 repeats of it make the 100 written, so a line broken into by another
    // thread doesn't match. The "\r" remains because getline on a binary stream removes just the
    // "\n".
    const std::regex whole(R"(thread (\d) line (\d+) ([a-h])\3{99}\r)");
    std::set<std::pair<int, int>> seen;
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        std::smatch m;
        const bool matched = std::regex_match(line, m, whole);
        EXPECT_TRUE(matched) << line;
        if (!matched) continue;
        const int t = std::stoi(m[1]);
        // The letter must belong to the thread named in the line, 'c' for thread 2; this catches a
        // head and a tail from different threads.
        EXPECT_EQ(m[3].str()[0], 'a' + t) << line;
        seen.insert({t, std::stoi(m[2])});
    }
    EXPECT_EQ(lines, kThreads * kLines);
    // The line count alone would miss one line lost and another doubled; 8000 distinct pairs rule
    // that out.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
