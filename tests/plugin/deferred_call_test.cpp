// The plug-in's deferred-call object, called by the host on its own thread:
// an answer to the settings page goes to the window open then, when that is of
// the session the answer was asked in; anything else is a worker's failure
// shown in a notice, whatever callback id the host passes.
#include "plugin/deferred_call.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "window/settings_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// As the host calls it: the object's first field is its table; Invoke is entry 1.
int32_t CallAsTheHost(BwApiCallbackBase* object, int32_t callbackId, const char* data) {
    return (*reinterpret_cast<BwApiCallbackTable* const*>(object))->invoke(object, nullptr, callbackId, data);
}

TEST(DeferredCall, APageAnswerGoesToTheOpenWindowOfItsSessionAndAnyOtherTextIsANotice) {
    vx::OnHostThread();  // this test's thread plays the host's
    vxtest::RegistryScope registry;
    standin::HostSimulator host;
    vx::VStitcherSettings window;
    vx::VStitcherImportErrorHandler handler{.settingsWindow = &window};
    vx::BeginSettingsSession(window);  // session 1
    ASSERT_EQ(vx::OpenSettingsWindow(window), 0);
    struct Case {
        const char* data;
        bool windowOpen;
        int32_t result;
        std::vector<Args> sent, notices;  // window and text; text and kind
    };
    const std::string notice = "Import failed with error: VANTRIX IMPORT FAILED";
    const Case cases[] = {
        {"page:1|status:|{\"renderer\":null}", true, 0, {{"7", "status:|{\"renderer\":null}"}}, {}},
        {"page:1|browse:|E:\\Picked", true, 0, {{"7", "browse:|E:\\Picked"}}, {}},
        {"page:1|open-log-folder:|", true, 0, {{"7", "open-log-folder:|"}}, {}},
        {"page:1|browse:|E:\\Picked", false, 0, {}, {}},  // no window open: dropped
        // Asked in another session: the window open now is not the asker's, whatever its id.
        {"page:0|browse:|E:\\Picked", true, 0, {}, {}},
        {"page:2|status:|{}", true, 0, {}, {}},
        {"page:4294967297|status:|{}", true, 1, {}, {{"page:4294967297|status:|{}", "0"}}},  // no session's
        {notice.c_str(), true, 1, {}, {{notice, "0"}}},
        {notice.c_str(), false, 1, {}, {{notice, "0"}}},
        // Made like an answer, but of no session or no request: a notice, as before.
        {"browse:|E:\\Picked", true, 1, {}, {{"browse:|E:\\Picked", "0"}}},
        {"page:|browse:|", true, 1, {}, {{"page:|browse:|", "0"}}},
        {"page:+1|browse:|", true, 1, {}, {{"page:+1|browse:|", "0"}}},
        {"page: 1|browse:|", true, 1, {}, {{"page: 1|browse:|", "0"}}},
        {"page:1|later:|x", true, 1, {}, {{"page:1|later:|x", "0"}}},
        {"later:|x", true, 1, {}, {{"later:|x", "0"}}},
        {"", true, 1, {}, {{"", "0"}}},
    };
    for (const Case& c : cases) {
        for (const int32_t callbackId : {1, 0, 4, -7}) {
            SCOPED_TRACE(std::string(c.data) + " with callback id " + std::to_string(callbackId));
            window.windowOpen = c.windowOpen;
            const size_t from = host.JournalSize();
            EXPECT_EQ(CallAsTheHost(&handler.callback, callbackId, c.data), c.result);
            std::vector<Args> sent, notices;
            for (const auto& call : host.JournalFrom(from)) {
                if (call.function == "BwApiWndHTMLMessageSend") sent.push_back(call.args);
                if (call.function == "BwApiWndMessageBox") notices.push_back(call.args);
            }
            EXPECT_EQ(sent, c.sent);
            EXPECT_EQ(notices, c.notices);
        }
    }
    // Without a settings window to give them to, every text is a notice.
    const vx::VStitcherImportErrorHandler alone;
    const size_t from = host.JournalSize();
    EXPECT_EQ(CallAsTheHost(const_cast<BwApiCallbackBase*>(&alone.callback), 1, "page:0|status:|{}"), 1);
    const auto calls = host.JournalFrom(from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "BwApiWndMessageBox");
    EXPECT_EQ(host.Violations(), 0);
}

}  // namespace
