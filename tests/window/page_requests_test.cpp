// The settings page's requests are the rows of one table: which text names
// which row, and the list docs/page-protocol.md gives.
#include "window/page_requests.h"
#include "window/settings_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documented_requests.h"  // VX_DOCUMENTED_REQUESTS, read from the document by the build

namespace {

TEST(PageRequests, ATextNamesTheRowWhoseNameItIsOrStartsWithWhenTheRowTakesAnArgument) {
    struct Case {
        std::string text;
        const char* row;  // its name; nullptr: a settings reply
    };
    const Case cases[] = {
        {"browse:|", "browse:|"},
        {"browse:|C:\\Tex", "browse:|"},
        {"browse:||", "browse:|"},
        {"status:|", "status:|"},
        {"open-log-folder:|", "open-log-folder:|"},
        // The name alone, nothing after it: a reply, refused like any malformed one.
        {"status:|x", nullptr},
        {"open-log-folder:|C:\\", nullptr},
        {"status:", nullptr},
        {"browse:", nullptr},
        {"Browse:|", nullptr},
        {"true:browse:|", nullptr},
        {"true:C:\\Tex", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const vx::PageRequest* row = vx::FindPageRequest(c.text);
        EXPECT_EQ(row ? std::string(row->name) : "(a reply)", c.row ? c.row : "(a reply)") << c.text;
    }
}

TEST(PageRequests, TheDocumentListsTheTablesRequestsInItsOrder) {
    std::vector<std::string> names;
    for (const vx::PageRequest& row : vx::PageRequests()) names.emplace_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{VX_DOCUMENTED_REQUESTS}));
    EXPECT_EQ(names.size(), vx::kPageRequestCount);
}

}  // namespace
