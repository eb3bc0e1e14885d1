// The settings window's status answer: the report as JSON, and an answer that
// could not be gathered, which must not read as "nothing installed".
#include "window/settings_reply.h"
#include "window/status_report.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

const char* const kParts[] = {"\"renderer\":", "\"live_link\":", "\"textures\":", "\"log\":", "\"renders\":"};

TEST(StatusAnswer, AStatusThatCouldNotBeGatheredNamesNoPartAndSaysWhy) {
    const std::string failed =
        vx::StatusAnswerJson([]() -> vx::StatusReport { throw std::runtime_error("the registry went away"); });
    EXPECT_EQ(failed, vx::kStatusUnavailableJson);
    EXPECT_NE(failed.find("\"error\":\""), std::string::npos) << failed;
    // Only an explicit null means "none"; a part left out is one the page says it could not read.
    for (const char* part : kParts) EXPECT_EQ(failed.find(part), std::string::npos) << part;

    // A report that was gathered names every part, a missing one as null, and no error.
    const std::string gathered = vx::StatusAnswerJson([] { return vx::StatusReport{}; });
    for (const char* part : kParts) EXPECT_NE(gathered.find(part), std::string::npos) << part << " in " << gathered;
    EXPECT_NE(gathered.find("\"renderer\":null"), std::string::npos) << gathered;
    EXPECT_EQ(gathered.find("\"error\""), std::string::npos) << gathered;
}

}  // namespace
