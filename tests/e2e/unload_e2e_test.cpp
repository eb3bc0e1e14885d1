// The host's Reload entry unloads the plug-in while it keeps plain pointers to
// the plug-in's callback objects, and may call them later: the real plug-in
// DLL in a stand-in host that delivers deferred calls after an unload as well.
// One process per test: once the plug-in has asked for a deferred call, its
// module stays in the process.
#include "tests/e2e/e2e_support.h"

namespace {

using namespace e2e;

constexpr BwApiWindow kWindow = 7;  // the stand-in host's first window id
const wchar_t* const kPluginModule = L"VantrixPlugin.dll";

class UnloadInHost : public PluginInHost {
protected:
    void SetUp() override {
        PluginInHost::SetUp();
        host.SetUnloadKeepsPointers(true);
    }
    void TearDown() override {
        host.HoldRequests(false);
        PluginInHost::TearDown();
    }

    // Waits until `n` requests are held on the plug-in's threads.
    bool Held(int n) {
        for (const auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(10ms))
            if (host.RequestsHeld() == n) return true;
        return false;
    }
    bool Queued(int n) {
        for (const auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(10ms))
            if (host.DeferredQueued() == n) return true;
        return false;
    }
    // A thread that has made its request returns, and with it the module's
    // last reference when nothing else keeps it: give it the time.
    static void LetTheThreadsReturn() {
        for (int i = 0; i < 100 && ::GetModuleHandleW(kPluginModule); ++i) std::this_thread::sleep_for(10ms);
    }
    std::vector<standin::HostCall> Sent(size_t from) const {
        std::vector<standin::HostCall> sent;
        for (auto& call : host.JournalFrom(from))
            if (call.function == "BwApiWndHTMLMessageSend") sent.push_back(std::move(call));
        return sent;
    }
};

// What the plug-in has asked for when the host unloads it.
struct Pending {
    const char* name;
    const char* pageRequest;  // asked from the settings page; none: a render that fails at once
    bool stillAtWork;         // its thread has not made its request yet when the host unloads
};

void PrintTo(const Pending& c, std::ostream* os) { *os << c.name; }

class UnloadWith : public UnloadInHost, public ::testing::WithParamInterface<Pending> {};

TEST_P(UnloadWith, TheHostSurvivesTheDeferredCallThatFollows) {
    const Pending& c = GetParam();
    LoadPlugin();
    host.HoldRequests(c.stillAtWork);
    if (c.pageRequest) {
        ASSERT_EQ(host.SelectMenu(1), 0);
        ASSERT_EQ(host.RaiseHtmlEvent(kWindow, 2, c.pageRequest), 0);
    } else {
        ASSERT_EQ(Render("Coat"), 0);  // no renderer is installed
    }
    if (c.stillAtWork) {
        ASSERT_TRUE(Held(1)) << "its thread made no request";
    } else {
        ASSERT_TRUE(Queued(1)) << "no request was queued";
    }

    host.Unload();
    host.HoldRequests(false);
    ASSERT_TRUE(Queued(1));
    LetTheThreadsReturn();
    const size_t from = host.JournalSize();
    EXPECT_EQ(host.DeliverDeferred(0), 1);  // into the plug-in's deferred-call object, after the unload

    // Still here. What it reached is the unloaded plug-in's own: the window it
    // was asked in, or the render's notice.
    EXPECT_NE(::GetModuleHandleW(kPluginModule), nullptr) << "a module the host may still call stays";
    for (const auto& call : Sent(from)) EXPECT_EQ(call.args.at(0), std::to_string(kWindow));
    if (!c.pageRequest) {
        EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: VANTRIX INSTALLATION NOT FOUND"});
    }
}

INSTANTIATE_TEST_SUITE_P(Unload, UnloadWith,
                         ::testing::Values(Pending{"AStatusAnswerQueued", "status:|", false},
                                           Pending{"AStatusGatherRunning", "status:|", true},
                                           Pending{"OpenLogFolderRunning", "open-log-folder:|", true},
                                           Pending{"AFailedRendersNoticeQueued", nullptr, false}),
                         [](const ::testing::TestParamInfo<Pending>& info) { return std::string(info.param.name); });

// Reload while a thread of the old session is still at work, so the module is
// still mapped when the host loads it again: the new session's window is its
// own, and nothing the old window asked for or does reaches it.
TEST_F(UnloadInHost, AReloadThatFindsTheModuleMappedStartsASessionOfItsOwn) {
    constexpr BwApiWindow kNewWindow = 8;
    LoadPlugin();
    ASSERT_EQ(host.SelectMenu(1), 0);
    host.HoldRequests(true);
    ASSERT_EQ(host.RaiseHtmlEvent(kWindow, 2, "status:|"), 0);
    ASSERT_TRUE(Held(1)) << "the old window's status thread made no request";

    host.Unload();
    host.SetWindowId(kNewWindow);
    const size_t from = host.JournalSize();
    LoadPlugin();
    ASSERT_NE(::GetModuleHandleW(kPluginModule), nullptr);
    ASSERT_EQ(host.SelectMenu(1), 0);
    EXPECT_TRUE(host.Calls("BwApiWndHTMLClose").empty()) << "the new Settings closed the old window";
    EXPECT_TRUE(host.WindowOpen(kWindow));

    // The new window asks while the old thread is still at work, and gets an answer of its own.
    ASSERT_EQ(host.RaiseHtmlEvent(kNewWindow, 2, "status:|"), 0);
    EXPECT_TRUE(Held(2)) << "the new window's request got no thread of its own";
    // The old window, still there for the host, is ready again and then cancelled.
    EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 4, ""), 0);
    EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, ""), 0);
    EXPECT_TRUE(host.WindowOpen(kNewWindow)) << "the old window's Cancel closed the new one";

    host.HoldRequests(false);
    EXPECT_TRUE(host.RunUntil([&] { return !Sent(from).empty(); }, 10s)) << "the new window got no answer";
    host.RunUntil([&] { return host.DeferredQueued() == 0 && host.RequestsHeld() == 0; }, 5s);
    host.DeliverDeferred(200);
    std::vector<std::string> sent;
    for (const auto& call : Sent(from)) sent.push_back(call.args.at(0) + " " + call.args.at(1).substr(0, 8));
    EXPECT_EQ(sent, std::vector<std::string>{"8 status:|"}) << "one answer, the new window's own";
    EXPECT_TRUE(Notices().empty()) << "the old window's answer became a notice";
}

// What a first load finds, a reload that finds the module mapped finds too: no
// renders of the old session in the Status view, and the default textures
// folder of a renderer installed meanwhile.
TEST_F(UnloadInHost, AReloadThatFindsTheModuleMappedFindsWhatAFirstLoadFinds) {
    LoadPlugin();  // no renderer: no default textures folder
    host.HoldRequests(true);
    ASSERT_EQ(Render("Coat"), 0);  // ends at once; its notice waits on the job's thread
    ASSERT_TRUE(Held(1)) << "the job asked for no notice";

    host.Unload();
    vxtest::InstallStandInRenderer(
        dir, {.settingsXml = "<Settings><folders><textures_default>D:\\Tex</textures_default></folders></Settings>"});
    LoadPlugin();
    ASSERT_NE(::GetModuleHandleW(kPluginModule), nullptr);
    host.HoldRequests(false);
    ASSERT_EQ(host.SelectMenu(1), 0);
    const size_t from = host.JournalSize();
    ASSERT_EQ(host.RaiseHtmlEvent(kWindow, 2, "status:|"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Sent(from).empty() && !Notices().empty(); }, 10s));
    const std::string status = Sent(from).at(0).args.at(1);
    EXPECT_NE(status.find(R"("renders":[])"), std::string::npos) << status;
    EXPECT_NE(status.find(R"("default":{"folder":"D:/Tex/VStitcher","source":"settings-file")"), std::string::npos)
        << status;
    // The old session's render still says how it ended.
    EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: VANTRIX INSTALLATION NOT FOUND"});
}

}  // namespace
