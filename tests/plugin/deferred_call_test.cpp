// The plug-in's deferred-call object, called by the host on its own thread
// with the key of a message the plug-in queued: a page answer goes to the
// window open then, when that is of the session it was asked in; a notice is
// shown; told apart by their kind, never by their text, and whatever callback
// id the host passes. A key of no message changes nothing.
#include "plugin/deferred_call.h"
#include "hostapi/deferred_request.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "window/settings_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using vx::DeferredKind;

// As the host calls it: the object's first field is its table; Invoke is entry 1.
int32_t CallAsTheHost(const BwApiCallbackBase* object, int32_t callbackId, const char* data) {
    auto* self = const_cast<BwApiCallbackBase*>(object);
    return (*reinterpret_cast<BwApiCallbackTable* const*>(self))->invoke(self, nullptr, callbackId, data);
}

// What the host's thread did from journal position `from` on: pages sent and notices shown.
struct Shown {
    std::vector<Args> sent, notices;
};
Shown ShownFrom(const standin::HostSimulator& host, size_t from) {
    Shown shown;
    for (const auto& call : host.JournalFrom(from)) {
        if (call.function == "BwApiWndHTMLMessageSend") shown.sent.push_back(call.args);
        if (call.function == "BwApiWndMessageBox") shown.notices.push_back(call.args);
    }
    return shown;
}

// Posts a message as a thread of the plug-in's does: the key the host is given.
std::string Posted(const standin::HostSimulator& host, vx::DeferredMessage message) {
    EXPECT_TRUE(vx::PostDeferredMessage(std::move(message)));
    const auto requests = host.Calls("BwApiUpdateSessionFunctionRequest_v2");
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? std::string() : requests.back().args.at(2);
}

class DeferredCall : public ::testing::Test {
protected:
    void SetUp() override {
        vx::OnHostThread();                // this test's thread plays the host's
        vx::BeginSettingsSession(window);  // session 1
        ASSERT_EQ(vx::OpenSettingsWindow(window), 0);
    }
    void TearDown() override { EXPECT_EQ(host.Violations(), 0); }

    vxtest::RegistryScope registry;
    standin::HostSimulator host;
    vx::VStitcherSettings window;
    vx::VStitcherImportErrorHandler handler{.settingsWindow = &window};
};

TEST_F(DeferredCall, APageAnswerGoesToTheOpenWindowOfItsSessionAndANoticeIsShownWhateverTheirTexts) {
    vx::OnHostThread();
    struct Case {
        DeferredKind kind;
        uint32_t session;
        std::string text;
        bool windowOpen;
        int32_t result;
        std::vector<Args> sent, notices;  // window and text; text and kind
    };
    const std::string notice = "Import failed with error: VANTRIX IMPORT FAILED";
    const Case cases[] = {
        {DeferredKind::PageAnswer,
         1,
         "status:|{\"renderer\":null}",
         true,
         0,
         {{"7", "status:|{\"renderer\":null}"}},
         {}},
        {DeferredKind::PageAnswer, 1, "browse:|E:\\Picked", true, 0, {{"7", "browse:|E:\\Picked"}}, {}},
        {DeferredKind::PageAnswer, 1, "open-log-folder:|", true, 0, {{"7", "open-log-folder:|"}}, {}},
        {DeferredKind::PageAnswer, 1, "browse:|E:\\Picked", false, 0, {}, {}},  // no window open: dropped
        // Asked in another session: the window open now is not the asker's, whatever its id.
        {DeferredKind::PageAnswer, 0, "browse:|E:\\Picked", true, 0, {}, {}},
        {DeferredKind::PageAnswer, 2, "status:|{}", true, 0, {}, {}},
        {DeferredKind::Notice, 0, notice, true, 1, {}, {{notice, "0"}}},
        {DeferredKind::Notice, 1, notice, false, 1, {}, {{notice, "0"}}},
        // A notice whose text reads like a page answer is a notice, and the reverse.
        {DeferredKind::Notice, 1, "browse:|E:\\Picked", true, 1, {}, {{"browse:|E:\\Picked", "0"}}},
        {DeferredKind::Notice, 1, "page:1|status:|{}", true, 1, {}, {{"page:1|status:|{}", "0"}}},
        {DeferredKind::PageAnswer, 1, notice, true, 0, {{"7", notice}}, {}},
        {DeferredKind::Notice, 0, "", true, 1, {}, {{"", "0"}}},
    };
    for (const Case& c : cases) {
        for (const int32_t callbackId : {1, 0, 4, -7}) {
            SCOPED_TRACE(c.text + (c.kind == DeferredKind::Notice ? " (notice)" : " (page answer)") +
                         " with callback id " + std::to_string(callbackId));
            window.windowOpen = c.windowOpen;
            const std::string key = Posted(host, {c.kind, c.session, c.text});
            const size_t from = host.JournalSize();
            EXPECT_EQ(CallAsTheHost(&handler.callback, callbackId, key.c_str()), c.result);
            const Shown shown = ShownFrom(host, from);
            EXPECT_EQ(shown.sent, c.sent);
            EXPECT_EQ(shown.notices, c.notices);
        }
    }
}

// The text the host gives back is only ever a key: one of no message, made up,
// of another module instance's queue, or delivered already, changes nothing.
TEST_F(DeferredCall, AKeyOfNoMessageIsDropped) {
    vx::OnHostThread();
    const std::string delivered = Posted(host, {DeferredKind::Notice, 0, "Import failed with error: UNKNOWN"});
    ASSERT_EQ(CallAsTheHost(&handler.callback, 1, delivered.c_str()), 1);
    vx::DeferredQueue another;  // another module instance's
    const std::string theirs = another.Post({DeferredKind::PageAnswer, 1, "status:|{}"});
    const std::string made[] = {
        delivered, theirs, "Import failed with error: VANTRIX IMPORT FAILED", "page:1|status:|{}", "status:|{}",
        "1",       ""};
    for (const std::string& key : made) {
        SCOPED_TRACE(key);
        const size_t from = host.JournalSize();
        EXPECT_EQ(CallAsTheHost(&handler.callback, 1, key.c_str()), 1);
        EXPECT_TRUE(host.JournalFrom(from).empty());
    }
    const size_t from = host.JournalSize();
    EXPECT_EQ(CallAsTheHost(&handler.callback, 1, nullptr), 1);
    EXPECT_TRUE(host.JournalFrom(from).empty());
}

// Without a settings window to give them to, page answers are dropped; notices are still shown.
TEST_F(DeferredCall, WithoutAWindowPageAnswersAreDroppedAndNoticesShown) {
    vx::OnHostThread();
    const vx::VStitcherImportErrorHandler alone;
    const std::string answer = Posted(host, {DeferredKind::PageAnswer, 1, "status:|{}"});
    const std::string notice = Posted(host, {DeferredKind::Notice, 1, "status:|{}"});
    const size_t from = host.JournalSize();
    EXPECT_EQ(CallAsTheHost(&alone.callback, 1, answer.c_str()), 0);
    EXPECT_EQ(CallAsTheHost(&alone.callback, 1, notice.c_str()), 1);
    const Shown shown = ShownFrom(host, from);
    EXPECT_EQ(shown.sent, std::vector<Args>{});
    EXPECT_EQ(shown.notices, std::vector<Args>{(Args{"status:|{}", "0"})});
}

}  // namespace
