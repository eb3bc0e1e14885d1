// Log statements through the process-wide file, whose folder comes from the
// registered renderer. The file stays open once it is open, so the steps run
// in one test, in the order a process would meet them.
#include "log/log.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace vx {
namespace {

namespace fs = std::filesystem;

// Takes the process-wide log from its first failed openings to a file that outlives its
// registration. The early steps must leave the file unopened, because an open file is kept and
// later steps could no longer see a failure. The thread step then opens it, and the steps after it
// count on exactly its 8000 lines standing first. Lines are read in binary and so keep their "\r".
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Used as an operand of a statement, it records whether the operands were evaluated at all.
const char* Touch(bool& evaluated) {
    evaluated = true;
    return "evaluated";
}

TEST(LogStatement, WritesOneWholeLinePerStatementOnceTheFolderIsThere) {
    vxtest::RegistryScope registry;
    vxtest::TempDir temp(L"vxlogfile");
    const fs::path resources = temp.Path() / L"res";
    const fs::path logPath = resources / L"sceneapi.log";
    constexpr int kThreads = 8, kLines = 1000;
    // Also the zero-based index of the first line written after the threads are done.
    constexpr size_t kThreadLines = kThreads * kLines;
    std::vector<std::string> lines;
    std::error_code ec;

    {
        SCOPED_TRACE("no renderer: nothing at all");
        testing::internal::CaptureStderr();
        FILE_LOG(logERROR) << "lost";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Output2FILE::File(), nullptr);
    }
    {
        SCOPED_TRACE("log path is a folder: two lines on stderr per statement");
        // Creates the resource folder too, as the parent, so the directory in the log's place is
        // the one thing that stops the open.
        fs::create_directories(logPath, ec);
        vxtest::Register({HKEY_CURRENT_USER, 9, (temp.Path() / L"vantrix.exe").wstring(), L"", resources.wstring()});
        vxtest::WriteFile(temp.Path() / L"vantrix.exe", "MZ");
        testing::internal::CaptureStderr();
        FILE_LOG(logWARNING) << "lost";
        FILE_LOG(logWARNING) << "lost";
        const std::string err = testing::internal::GetCapturedStderr();
        // Matches the whole capture, so two statements give exactly two reports and no other
        // output.
        EXPECT_TRUE(std::regex_match(err, std::regex("(could not open log file:\r?\nopening log: [^\r\n]+\r?\n){2}")))
            << err;
        // From here on an open would succeed, so the missing file in the next step shows that NONE
        // never tried.
        fs::remove(logPath, ec);
    }
    {
        SCOPED_TRACE("NONE: not written, not evaluated, file not touched");
        bool evaluated = false;
        FILE_LOG(logNONE) << Touch(evaluated);
        EXPECT_FALSE(evaluated);
        EXPECT_FALSE(fs::exists(logPath, ec));
    }
    {
        SCOPED_TRACE("eight threads reach their first statements together");
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                for (int i = 0; i < kLines; ++i) FILE_LOG(logINFO) << "thread " << t << " line " << i;
            });
        go = true;
        for (auto& th : threads) th.join();
        const std::regex threadLine(
            R"(log_statement_test\.cpp:\d+ - \d\d:\d\d:\d\d\.\d{3} INFO:  thread (\d) line (\d+)\r)");
        std::set<std::pair<int, int>> seen;
        // The log is still open here, so each line must have reached the file by the end of its
        // statement, and the file must allow other readers.
        lines = Lines(logPath);
        for (const auto& line : lines) {
            std::smatch m;
            const bool matched = std::regex_match(line, m, threadLine);
            EXPECT_TRUE(matched) << line;
            if (!matched) continue;
            seen.insert({std::stoi(m[1]), std::stoi(m[2])});
        }
        EXPECT_EQ(lines.size(), kThreadLines);
        EXPECT_EQ(seen.size(), kThreadLines);
    }
    {
        SCOPED_TRACE("exact layout, also of an empty message");
        int value = 0;
        const void* ptr = &value;
        // The two statements must follow directly, one per line: they are expected at `line` and
        // `line + 1`, and anything put between them breaks the match.
        const int line = __LINE__ + 1;
        FILE_LOG(logDEBUG4) << "at " << ptr << " n=" << -12;
        FILE_LOG(logERROR);
        // The pointer's text comes from a standard stream, whose format the log has to share.
        std::ostringstream pointer;
        pointer << ptr;
        lines = Lines(logPath);
        ASSERT_EQ(lines.size(), kThreadLines + 2);
        const std::string stamp = R"( - ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3} )";
        EXPECT_TRUE(
            std::regex_match(lines[kThreadLines], std::regex("log_statement_test\\.cpp:" + std::to_string(line) +
                                                             stamp + "DEBUG4:  at " + pointer.str() + " n=-12\r")))
            << lines[kThreadLines];
        // An empty message still gets its full prefix, with both blanks after the colon, and its
        // line end.
        EXPECT_TRUE(std::regex_match(
            lines.back(), std::regex("log_statement_test\\.cpp:" + std::to_string(line + 1) + stamp + "ERROR:  \r")))
            << lines.back();
    }
    {
        SCOPED_TRACE("the file stays open when the renderer goes away");
        // With the file already open the registration no longer matters: the line lands in the
        // same file.
        vxtest::RegistryScope gone;
        FILE_LOG(logWARNING) << "still here";
        lines = Lines(logPath);
        // Stops the test here if nothing was read, since back() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("WARNING:  still here\r"), std::string::npos) << lines.back();
    }
}

}  // namespace
}  // namespace vx
