// The stand-in renderer and live-link library that the end-to-end tests and the demo run
// against: started and called exactly as the plug-in does, through the raw table positions,
// so that a fault of theirs shows up here and not as a puzzling plug-in failure.
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf8_path.h"
#include "hostapi/callback_object.h"
#include "livelink/find_model.h"
#include "standins/host/host_simulator.h"
#include "standins/host/standin_control.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using InitializeFn = void* (*)();
using GetQueryApiFn = void* (*)(void*);
using ConnectFn = uint8_t (*)(void*, int64_t);
using SceneXmlFn = const char* (*)(void*);

// The root element counts as level 1, so scene, modelset, group and model use up exactly four
// levels. The depth:4 and depth:5 rows below sit on either side of this limit.
constexpr int kSearchDepth = 4;  // what the plug-in searches for the renderers it starts
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* kEmptyScene = R"(<scene name="scene"><modelset name="default" modelset="active"/></scene>)";

std::string Document(const std::string& body) { return kDeclaration + body + "\n"; }

// The first pointer-sized word of a live-link object is the address of its function table, which
// is all this reads. The object must not be null.
void* const* Table(const void* object) { return *static_cast<void* const* const*>(object); }

// Nothing checks the position or the signature: the caller has to name the Fn that belongs to that
// slot. Position 2 of the live object gives the query object; on the query object, 1 connects and
// 6 returns the scene. The object is passed again as the first argument of the call.
template <typename Fn>
Fn Entry(const void* object, int position) {
    return reinterpret_cast<Fn>(Table(object)[position]);
}

// Gives null when the library does not export the function, which the NoInit installation below
// relies on. The step through void* avoids compiler warnings about a direct cast between unlike
// function types.
InitializeFn InitializeExport(HMODULE library) {
    return reinterpret_cast<InitializeFn>(
        reinterpret_cast<void*>(::GetProcAddress(library, "vantrix_live_initialize")));
}

// The condition is tested before the clock, so it runs at least once and once more after the last
// sleep. A call can therefore outlast the timeout by one sleep and one run of the condition.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(25ms);
    }
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A scope of its own, a folder for the imported files, and the library loaded and
// initialised from the build's output as the plug-in would load it from a renderer's folder.
class StandIns : public testing::Test {
protected:
    // Each step needs the one before it: load, find the export, initialise, ask for the query
    // object. A failed ASSERT here makes googletest skip the test body, so tests may use live_ and
    // query_ without checking them.
    void SetUp() override {
        library_.reset(::LoadLibraryW((vxtest::BinDir() / L"orvvantrixlive6_64.so").c_str()));
        ASSERT_TRUE(library_);
        const InitializeFn initialize = InitializeExport(library_.get());
        ASSERT_NE(initialize, nullptr);
        live_ = initialize();
        ASSERT_NE(live_, nullptr);
        query_ = Entry<GetQueryApiFn>(live_, 2)(live_);
        ASSERT_NE(query_, nullptr);
    }

    fs::path Fbx(const std::wstring& name, std::string_view content = "FBX") {
        const fs::path file = files_.Path() / name;
        vxtest::WriteFile(file, content);
        return file;
    }

    // A failed start is recorded but does not stop the test, since ASSERT cannot be used in a
    // function that returns a value. A caller that cannot go on without the process has to check
    // it.
    vxtest::StartedRenderer Start(const fs::path& file) {
        auto started = vxtest::StartRenderer(vxtest::BinDir() / L"VantrixRenderer.exe", file);
        EXPECT_TRUE(started.process) << "the stand-in renderer did not start: error " << started.error;
        return started;
    }

    // The process number goes over as 64 bits, which lets a test pass negative numbers and numbers
    // beyond 32 bits unchanged.
    bool Connect(int64_t pid) { return Entry<ConnectFn>(query_, 1)(query_, pid) != 0; }

    // One poll of the plug-in: connect, then the reply; nullopt when either fails.
    std::optional<std::string> Poll(int64_t pid) {
        // The scene call takes no process number: it answers for the last connect, so the connect
        // has to come first in every poll.
        if (!Connect(pid)) return std::nullopt;
        const char* xml = Entry<SceneXmlFn>(query_, 6)(query_);
        // The text is copied at once, so the result does not depend on how long the library keeps
        // its buffer.
        return xml ? std::optional<std::string>(xml) : std::nullopt;
    }

    // All renderers write into one trace, so their lines are told apart by process number. The
    // blank that ends the prefix matters: without it, "renderer 12" would also match the lines of
    // renderer 123. The order of the lines is kept and the prefix is cut off.
    std::vector<std::string> TraceOf(DWORD pid) {
        const std::string prefix = "renderer " + std::to_string(pid) + " ";
        std::vector<std::string> own;
        for (const auto& line : scope_.TraceLines())
            if (line.rfind(prefix, 0) == 0) own.push_back(line.substr(prefix.size()));
        return own;
    }

    vxtest::TempDir files_{L"vxfbx"};  // outlives the scope, which ends renderers holding its files
    vxtest::StandInScope scope_{20000};
    // Members are destroyed in reverse order, so the library is released before the scope ends and
    // before the folder goes.
    vx::UniqueModule library_;
    // Both pointers come from the library and are not freed here. They must not be used once
    // library_ has been released.
    void* live_ = nullptr;
    void* query_ = nullptr;
};

// The published scene and the search result are expected separately, because a model can be in the
// scene and still not be found: in an inactive model set, below the search depth, or in another
// letter case.
struct LayoutCase {
    const char* what;
    const wchar_t* file;
    const wchar_t* ownVariable;  // the model's own behaviour variable; null: VXSTANDIN_RENDERER ("never")
    const wchar_t* behaviour;
    // When false, the renderer is started with a path at which no file was written.
    bool fileExists;
    std::string model;  // UTF-8, as the plug-in would search for it
    std::string scene;  // the scene the renderer settles on, without the declaration
    bool found;         // by the plug-in's search
};

// All renderers run at once, each steered by its own variable, as jobs of one host would be.
TEST_F(StandIns, RenderersPublishTheLayoutsTheirBehavioursAskFor) {
    const std::vector<LayoutCase> cases = {
        {"instant, a name with a blank", L"Summer Dress.fbx", L"VXSTANDIN_RENDERER_Summer_Dress", L"instant", true,
         "Summer Dress",
         R"(<scene name="scene"><modelset name="default" modelset="active"><model name="Summer Dress"/></modelset></scene>)",
         true},
        {"only the last .fbx goes", L"Dress.summer.fbx", L"VXSTANDIN_RENDERER_Dress_summer", L"instant", true,
         "Dress.summer",
         R"(<scene name="scene"><modelset name="default" modelset="active"><model name="Dress.summer"/></modelset></scene>)",
         true},
        {"escaped, non-ASCII, upper-case extension", L"Kleid & Rock's \u00fc \u590f.FBX",
         L"VXSTANDIN_RENDERER_Kleid___Rock_s____", L"instant", true, "Kleid & Rock's \u00fc \u590f",
         "<scene name=\"scene\"><modelset name=\"default\" modelset=\"active\"><model name=\"Kleid &amp; "
         "Rock&apos;s \u00fc \u590f\"/></modelset></scene>",
         true},
        {"inactive model set", L"Inactive Dress.fbx", L"VXSTANDIN_RENDERER_Inactive_Dress", L"inactive", true,
         "Inactive Dress",
         R"(<scene name="scene"><modelset name="default" modelset="active"/><modelset name="hidden" modelset="inactive"><model name="Inactive Dress"/></modelset></scene>)",
         false},
        {"level 4 is found", L"Deep Dress.fbx", L"VXSTANDIN_RENDERER_Deep_Dress", L"depth:4", true, "Deep Dress",
         R"(<scene name="scene"><modelset name="default" modelset="active"><group name="group3"><model name="Deep Dress"/></group></modelset></scene>)",
         true},
        {"level 5 is too deep", L"Deeper Dress.fbx", L"VXSTANDIN_RENDERER_Deeper_Dress", L"depth:5", true,
         "Deeper Dress",
         R"(<scene name="scene"><modelset name="default" modelset="active"><group name="group3"><group name="group4"><model name="Deeper Dress"/></group></group></modelset></scene>)",
         false},
        {"level 1 is the root", L"Root Dress.fbx", L"VXSTANDIN_RENDERER_Root_Dress", L"depth:1", true, "Root Dress",
         R"(<model name="Root Dress"/>)", true},
        {"other letter case", L"Case Dress.fbx", L"VXSTANDIN_RENDERER_Case_Dress", L"case", true, "Case Dress",
         R"(<scene name="scene"><modelset name="default" modelset="active"><model name="cASE dRESS"/></modelset></scene>)",
         false},
        {"no own variable: VXSTANDIN_RENDERER", L"Plain Dress.fbx", nullptr, nullptr, true, "Plain Dress", kEmptyScene,
         false},
        {"unreadable file", L"Missing Dress.fbx", L"VXSTANDIN_RENDERER_Missing_Dress", L"instant", false,
         "Missing Dress", kEmptyScene, false},
    };
    // The fallback for rows without a variable of their own. It is "never", so a renderer that
    // overlooked its own variable would stay at the empty scene and fail its row.
    scope_.SetRenderer(L"never");
    // The variables stay set until the test ends. Holding them by pointer means that a growing
    // vector moves only the pointers, not the guards themselves.
    std::vector<std::unique_ptr<vxtest::ScopedEnv>> own;
    std::vector<vxtest::StartedRenderer> renderers;
    for (const auto& c : cases) {
        // This has to precede the start in the next statement: a process gets its copy of the
        // environment when it is created, and later changes do not reach it.
        if (c.ownVariable) own.push_back(std::make_unique<vxtest::ScopedEnv>(c.ownVariable, c.behaviour));
        renderers.push_back(Start(c.fileExists ? Fbx(c.file) : files_.Path() / c.file));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const DWORD pid = renderers[i].pid;
        std::optional<std::string> scene;
        if (cases[i].scene != kEmptyScene) {
            // An empty scene is no failure yet, only a renderer that has not come to its model, so
            // polling goes on until something else is published.
            EXPECT_TRUE(WaitFor([&] { return (scene = Poll(pid)) && *scene != Document(kEmptyScene); }));
        } else {
            // Past the read, an instant renderer would publish at once; give it time to do it wrongly.
            EXPECT_TRUE(WaitFor([&] {
                // Either line shows that the renderer has passed its attempt to read the file.
                // Both are accepted because the rows with an empty scene include one whose file is
                // missing.
                for (const auto& line : TraceOf(pid))
                    if (line.rfind("read ", 0) == 0 || line.rfind("cannot read ", 0) == 0) return true;
                return false;
            }));
            std::this_thread::sleep_for(300ms);
            scene = Poll(pid);
        }
        EXPECT_TRUE(scene);
        // Checks in this loop do not abort the test, so one failing row leaves the others to be
        // judged; only the rest of its own row is skipped.
        if (!scene) continue;
        EXPECT_EQ(*scene, Document(cases[i].scene));
        // The name is searched for in plain UTF-8 while the scene holds it escaped, so the row
        // with "&amp;" and "&apos;" also shows that the search decodes entities.
        EXPECT_EQ(vx::SceneHoldsModel(scene->c_str(), cases[i].model, kSearchDepth), cases[i].found);
    }
}

TEST_F(StandIns, DelayedModelFollowsAnEmptySceneAfterTheDelay) {
    scope_.SetRenderer(L"delay:1500");
    // Taken before the process is created, so the time to start can only lengthen the measured
    // span and never make the lower bound below fail.
    const auto started = Clock::now();
    const auto renderer = Start(Fbx(L"Late Dress.fbx"));
    bool sawEmpty = false;
    std::optional<std::string> scene;
    ASSERT_TRUE(WaitFor([&] {
        scene = Poll(renderer.pid);
        // Once seen, the empty scene stays noted although later polls return the model. With a
        // poll about every 25 ms, a delay of 1500 ms leaves many chances to see it.
        sawEmpty = sawEmpty || (scene && *scene == Document(kEmptyScene));
        return scene && vx::SceneHoldsModel(scene->c_str(), "Late Dress", kSearchDepth);
    }));
    EXPECT_TRUE(sawEmpty) << "a connect should succeed before the model is there";
    EXPECT_GE(Clock::now() - started, 1500ms);
}

// One run of a renderer from start to end: how it is steered, how long it may live, and the exit
// code and exact trace it must leave.
struct LifeCase {
    const char* what;
    const wchar_t* file;
    const wchar_t* behaviour;
    int lifetimeMs;
    bool fileExists;
    DWORD exitCode;
    std::vector<std::string> trace;  // after "renderer <pid> "; {file} is the imported file's path
};

TEST_F(StandIns, RenderersTraceTheirStepsAndEndByThemselves) {
    // "read 11 bytes" is the length of "FBX content", which the loop below writes into each file
    // that exists. A delay of 5000 with a lifetime of 1000 ends before the model is published, so
    // that trace has no such line. The code 3221225477 is 0xC0000005 in decimal, a value that fits
    // only an unsigned 32-bit number. The mistyped row ends with code 2 and without "exiting".
    const std::vector<LifeCase> cases = {
        {"lives its lifetime",
         L"Life Dress.fbx",
         L"instant",
         1500,
         true,
         0,
         {R"(started: -import "{file}")", "published an empty scene", "read 11 bytes",
          R"(published model "Life Dress")", "exiting"}},
        {"held, then released",
         L"Held Dress.fbx",
         L"hold:300",
         1500,
         true,
         0,
         {R"(started: -import "{file}")", "published an empty scene", "read 11 bytes",
          R"(published model "Held Dress")", "released the file", "exiting"}},
        {"delay beyond the lifetime",
         L"Slow Dress.fbx",
         L"delay:5000",
         1000,
         true,
         0,
         {R"(started: -import "{file}")", "published an empty scene", "read 11 bytes", "exiting"}},
        {"unreadable file",
         L"Gone Dress.fbx",
         L"instant",
         1000,
         false,
         0,
         {R"(started: -import "{file}")", "published an empty scene", R"(cannot read "{file}": error 2)", "exiting"}},
        {"exit", L"Exit Dress.fbx", L"exit", 20000, true, 0, {R"(started: -import "{file}")", "exiting"}},
        {"exit with a code",
         L"Crash Dress.fbx",
         L"exit:3221225477",
         20000,
         true,
         0xC0000005,
         {R"(started: -import "{file}")", "exiting"}},
        {"mistyped behaviour",
         L"Typo Dress.fbx",
         L"instant,",
         20000,
         true,
         2,
         {R"(started: -import "{file}")", R"(cannot read behaviour "instant," of VXSTANDIN_RENDERER_Typo_Dress)"}},
    };
    std::vector<vxtest::StartedRenderer> renderers;
    std::vector<fs::path> files;
    // One starting time for all rows, taken before the first process exists, so every renderer has
    // lived at most the time measured from here.
    const auto started = Clock::now();
    for (const auto& c : cases) {
        const fs::path file = files_.Path() / c.file;
        if (c.fileExists) vxtest::WriteFile(file, "FBX content");
        scope_.SetLifetime(c.lifetimeMs);  // read once at start, so each process has its own
        // The behaviour is set under the file's stem, so each renderer finds its own although all
        // of them run side by side.
        scope_.SetRenderer(c.behaviour, fs::path(c.file).stem().wstring());
        renderers.push_back(Start(file));
        files.push_back(file);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The wait of 15 s is shorter than the 20 s lifetime of the exit and mistyped rows. A
        // renderer that ignored its behaviour and lived on would still be running and fail here.
        const bool ended = ::WaitForSingleObject(renderers[i].process.get(), 15000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "it does not end";
        if (!ended) continue;
        DWORD code = 0;
        ::GetExitCodeProcess(renderers[i].process.get(), &code);
        EXPECT_EQ(code, cases[i].exitCode);
        // Only rows that end by running out their lifetime have a shortest duration. The mistyped
        // row does not finish with "exiting", and comparing the first four letters leaves out both
        // "exit" and "exit:" with a code.
        if (cases[i].trace.back() == "exiting" && std::wstring_view(cases[i].behaviour).substr(0, 4) != L"exit") {
            EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(cases[i].lifetimeMs));
        }
        std::vector<std::string> expected;
        for (std::string line : cases[i].trace) {
            // The path is known only at run time, so it is filled in here; 6 is the length of
            // "{file}". One placeholder per line is replaced.
            if (const size_t at = line.find("{file}"); at != std::string::npos)
                line.replace(at, 6, vx::PathToUtf8(files[i]));
            expected.push_back(line);
        }
        // The whole sequence is compared, so an additional, missing or reordered step fails as
        // well as a wrong one.
        EXPECT_EQ(TraceOf(renderers[i].pid), expected);
        std::error_code ec;
        EXPECT_FALSE(fs::exists(scope_.SceneDir() / (L"scene-" + std::to_wstring(renderers[i].pid) + L".xml"), ec))
            << "the scene file outlives its renderer";
        // The handle in renderers is still open, so Windows cannot have given the number to
        // another process, and a connect could only mean the ended one.
        EXPECT_FALSE(Connect(renderers[i].pid));
    }
}

TEST_F(StandIns, HeldFileCannotBeRemovedUntilReleased) {
    struct Case {
        const wchar_t* behaviour;
        bool removableAtOnce;
    };
    // Both rounds use the same file name. The first round ends with the file deleted, and the
    // second writes it anew before its renderer starts.
    for (const Case c : {Case{L"instant", true}, Case{L"hold:2500", false}}) {
        SCOPED_TRACE(vx::WideToUtf8(c.behaviour));
        scope_.SetRenderer(c.behaviour);
        const fs::path file = Fbx(L"Kept Dress.fbx");
        const auto renderer = Start(file);
        const bool published = WaitFor([&] {
            const auto scene = Poll(renderer.pid);
            return scene && vx::SceneHoldsModel(scene->c_str(), "Kept Dress", kSearchDepth);
        });
        EXPECT_TRUE(published);
        if (!published) continue;
        const BOOL removed = ::DeleteFileW(file.c_str());
        // Read directly after the delete, before any other call can overwrite the thread's last
        // error.
        const DWORD error = ::GetLastError();
        EXPECT_EQ(removed != FALSE, c.removableAtOnce);
        if (c.removableAtOnce) continue;
        // The exact code matters: it shows that the delete failed because another handle holds the
        // file, and not because of a wrong path or missing rights.
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        std::error_code ec;
        EXPECT_TRUE(fs::exists(file, ec));
        // The trace line marks the moment from which the delete must succeed; trying earlier would
        // race with the renderer.
        EXPECT_TRUE(WaitFor([&] { return Contains(TraceOf(renderer.pid), "released the file"); }));
        EXPECT_TRUE(::DeleteFileW(file.c_str()));
    }
}

// The library's manners, against a scene file published for this very process.
TEST_F(StandIns, LiveLinkModesShapeItsAnswers) {
    // The kinds of answer a mode can give to the scene call: no text, the published scene, text
    // without any element, or the scene behind a very long lead.
    enum class Reply { None, Scene, Garbage, Huge };
    struct Case {
        const wchar_t* mode;
        // Two separate expectations, since a mode can spoil one call and leave the other alone:
        // "null-init" fails the initialisation, yet the live object from SetUp still hands out its
        // query object.
        bool initializes, givesQuery;
        Reply reply;
    };
    const std::string scene = Document(
        R"(<scene name="scene"><modelset name="default" modelset="active"><model name="Mode Dress"/></modelset></scene>)");
    // The test process plays the renderer: it is running and has a scene file under its own
    // number, which is what a connect asks for.
    vxtest::WriteFile(scope_.SceneDir() / (L"scene-" + std::to_wstring(::GetCurrentProcessId()) + L".xml"), scene);
    const InitializeFn initialize = InitializeExport(library_.get());
    for (const Case c : {Case{L"normal", true, true, Reply::Scene}, Case{L"null-init", false, true, Reply::Scene},
                         Case{L"null-query", true, false, Reply::None}, Case{L"garbage", true, true, Reply::Garbage},
                         Case{L"huge", true, true, Reply::Huge}, Case{L"null-scene", true, true, Reply::None}}) {
        SCOPED_TRACE(vx::WideToUtf8(c.mode));
        // The library stays loaded through all modes, so each mode has to take effect on the calls
        // that follow and not only at load time.
        scope_.SetLiveLink(c.mode);
        void* const live = initialize();
        EXPECT_EQ(live != nullptr, c.initializes);
        // Asked of the object made in SetUp, because the fresh result is null in the "null-init"
        // mode.
        void* const query = Entry<GetQueryApiFn>(live_, 2)(live_);
        EXPECT_EQ(query != nullptr, c.givesQuery);
        if (!query) continue;
        EXPECT_EQ(query, query_) << "one query object for the process";
        const bool connected = Connect(::GetCurrentProcessId());
        EXPECT_TRUE(connected);
        if (!connected) continue;
        const char* reply = Entry<SceneXmlFn>(query_, 6)(query_);
        // A connect that succeeds does not promise a scene: in "null-scene" the pointer is null
        // all the same, so a caller has to check both.
        if (c.reply == Reply::None) {
            EXPECT_EQ(reply, nullptr);
            continue;
        }
        EXPECT_NE(reply, nullptr);
        if (!reply) continue;
        const std::string text = reply;
        const bool found = vx::SceneHoldsModel(reply, "Mode Dress", kSearchDepth);
        switch (c.reply) {
        case Reply::Scene:
            EXPECT_EQ(text, scene);
            EXPECT_TRUE(found);
            break;
        case Reply::Garbage:
            // The name is in there for a careless reader to find, but no element is.
            EXPECT_NE(text.find("Mode Dress"), std::string::npos);
            // Without a single "<" there is no element, so a hit by the search could only come
            // from matching bare text.
            EXPECT_EQ(text.find('<'), std::string::npos);
            EXPECT_FALSE(found);
            break;
        case Reply::Huge:
            // 8 shifted left by 20 is 8388608 bytes, so the search has to cope with at least 8 MiB
            // before it reaches the model.
            EXPECT_GE(text.size(), size_t{8} << 20);
            // Only the scene's text after its declaration, closing newline included, is expected
            // at the very end. Its length is the scene's size less the declaration's, and that
            // many characters are compared.
            EXPECT_EQ(text.substr(text.size() - (scene.size() - std::string(kDeclaration).size())),
                      scene.substr(std::string(kDeclaration).size()));
            EXPECT_TRUE(found);
            break;
        case Reply::None: break;
        }
    }
    const auto trace = scope_.TraceLines();
    EXPECT_TRUE(Contains(trace, "live-link connect " + std::to_string(::GetCurrentProcessId()) + " -> yes"));
    // The count is that of the whole published file, declaration and newline included.
    EXPECT_TRUE(Contains(trace, "live-link scene_xml -> " + std::to_string(scene.size()) + " bytes"));
}

TEST_F(StandIns, ConnectNeedsARunningProcessWithAFreshScene) {
    // An ended process, its handle kept so that its number is not handed out again.
    scope_.SetRenderer(L"exit");
    // The file is never written. This renderer exits without reading it, and only its process
    // number is of use here.
    auto ended = Start(files_.Path() / L"Ended Dress.fbx");
    ASSERT_TRUE(ended.process);
    ASSERT_EQ(::WaitForSingleObject(ended.process.get(), 15000), WAIT_OBJECT_0);
    const DWORD self = ::GetCurrentProcessId();
    enum class File { None, Fresh };
    struct Case {
        const char* what;
        int64_t pid;
        File file;
        bool connects;
    };
    const std::vector<Case> cases = {
        {"running, scene published", self, File::Fresh, true},
        {"running, no scene", self, File::None, false},
        {"ended, scene left behind", ended.pid, File::Fresh, false},
        {"no process number", 0, File::None, false},
        {"negative", -1, File::None, false},
        {"beyond 32 bits", int64_t{self} + (int64_t{1} << 32), File::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = scope_.SceneDir() / (L"scene-" + std::to_wstring(c.pid) + L".xml");
        std::error_code ec;
        // Rows share process numbers: the first publishes a scene for this process and the second
        // needs it gone. The error code overload keeps a file that was never there from throwing.
        fs::remove(file, ec);
        if (c.file != File::None) vxtest::WriteFile(file, Document(kEmptyScene));
        EXPECT_EQ(Connect(c.pid), c.connects);
        const char* reply = Entry<SceneXmlFn>(query_, 6)(query_);
        if (c.connects) {
            EXPECT_STREQ(reply, Document(kEmptyScene).c_str());
        } else {
            // The first row has connected successfully, so this also shows that a failed connect
            // drops the earlier connection and does not go on answering with its scene.
            EXPECT_EQ(reply, nullptr) << "no reply after a failed connect";
        }
    }
}

struct InstallCase {
    const char* what;
    vxtest::StandInOptions options;
};

// The installations that tests lay out work as installed programs: the renderer runs from
// its folder, whatever the folder's name, and the library there answers for it.
TEST_F(StandIns, InstalledRenderersRunFromTheirFolders) {
    vxtest::RegistryScope registry;
    vxtest::TempDir at(L"vxinstall");
    vxtest::StandInScope running;  // after `at`: ends the renderers before their folder goes
    using vxtest::StandInLibrary;
    const std::vector<InstallCase> cases = {
        {"blanks in the path",
         {.hive = HKEY_CURRENT_USER, .version = 9, .folder = L"Program Files\\Orvane\\Vantrix 9"}},
        {"non-ASCII path, library without the export, settings file",
         {.hive = HKEY_LOCAL_MACHINE,
          .version = 8,
          .folder = L"Pr\u00fcfung \u590f\\Vantrix 8",
          .library = StandInLibrary::NoInit,
          .settingsXml = "<settings/>"}},
        {"not a program, no library",
         {.hive = HKEY_CURRENT_USER, .version = 10, .library = StandInLibrary::None, .unrunnableProgram = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vxtest::StandInInstallation in = vxtest::InstallStandInRenderer(at, c.options);
        // Each row has a version of its own, 9, 8 and 10, so the installations do not share a
        // registry key although they lie under one folder.
        const std::wstring key = L"SOFTWARE\\Orvane\\Vantrix " + std::to_wstring(c.options.version);
        // A missing value becomes an empty text, which differs from the path and so fails the
        // comparison instead of reading an empty optional.
        EXPECT_EQ(vxtest::GetRegValue(c.options.hive, key, L"BinName").value_or(vxtest::RegValue{}).text,
                  in.binName.wstring());
        EXPECT_EQ(vxtest::GetRegValue(c.options.hive, key, L"BinFolder").value_or(vxtest::RegValue{}).text,
                  in.binFolder.wstring());
        EXPECT_EQ(vxtest::GetRegValue(c.options.hive, key, L"ResourceFolder").value_or(vxtest::RegValue{}).text,
                  in.resourceFolder.wstring());
        EXPECT_EQ(vxtest::ReadFile(in.resourceFolder / L"VX9Settings.xml"), c.options.settingsXml);

        const fs::path file = Fbx(L"Installed Dress.fbx");
        // Started directly and not through Start, which would count the program that cannot run as
        // a failure.
        auto renderer = vxtest::StartRenderer(in.binName, file);
        EXPECT_EQ(static_cast<bool>(renderer.process), !c.options.unrunnableProgram);

        std::error_code ec;
        EXPECT_EQ(fs::exists(in.binFolder / L"orvvantrixlive6_64.so", ec),
                  c.options.library != vxtest::StandInLibrary::None);
        if (c.options.library == vxtest::StandInLibrary::None) continue;
        // Loaded by its full path, so this is the copy in the installed folder and not the library
        // of the same name that the fixture already holds.
        vx::UniqueModule installed(::LoadLibraryW(in.library.c_str()));
        EXPECT_TRUE(installed);
        if (!installed) continue;
        const InitializeFn initialize = InitializeExport(installed.get());
        // The NoInit library loads like the others but lacks the export. Its row ends with the
        // next check, after the renderer has been shown to start.
        EXPECT_EQ(initialize != nullptr, c.options.library == vxtest::StandInLibrary::Normal);
        if (!initialize || !renderer.process) continue;
        void* const live = initialize();
        EXPECT_NE(live, nullptr);
        if (!live) continue;
        void* const query = Entry<GetQueryApiFn>(live, 2)(live);
        EXPECT_NE(query, nullptr);
        if (!query) continue;
        EXPECT_TRUE(WaitFor([&] {
            // A refused connect only means that the renderer has not published yet, so it is tried
            // again until the wait runs out.
            if (!Entry<ConnectFn>(query, 1)(query, renderer.pid)) return false;
            const char* xml = Entry<SceneXmlFn>(query, 6)(query);
            return vx::SceneHoldsModel(xml, "Installed Dress", kSearchDepth);
        }));
    }
}

// One table slot to call: which of the two objects, and the position in its table.
struct Unexpected {
    bool queryObject;
    int position;
};

// Built on the same fixture, so each position gets freshly obtained objects. googletest runs
// suites whose name ends in DeathTest before the others.
class StandInsDeathTest : public StandIns, public testing::WithParamInterface<Unexpected> {};

// Every position the plug-in must not call ends the process and names itself.
TEST_P(StandInsDeathTest, UnexpectedPositionAborts) {
    const auto [queryObject, position] = GetParam();
    void* const object = queryObject ? query_ : live_;
    const std::string message = std::string("stand-in live-link: unexpected call of ") +
                                (queryObject ? "query object" : "live object") + " position " +
                                std::to_string(position);
    // The call runs in a child process, so its abort leaves this one alive, and the message is
    // matched against what the child wrote to stderr. A signature with just the object is enough,
    // since the call is not expected to return.
    EXPECT_DEATH(Entry<void (*)(void*)>(object, position)(object), message);
}

// Both tables have positions 0 to 7. Left out are those that the other tests call: 2 on the live
// object, 1 and 6 on the query object. That leaves 7 and 6, so 13 cases. A position that comes
// into use has to be taken out here.
std::vector<Unexpected> UnexpectedPositions() {
    std::vector<Unexpected> all;
    for (int p : {0, 1, 3, 4, 5, 6, 7}) all.push_back({false, p});
    for (int p : {0, 2, 3, 4, 5, 7}) all.push_back({true, p});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Positions, StandInsDeathTest, testing::ValuesIn(UnexpectedPositions()),
                         [](const testing::TestParamInfo<Unexpected>& info) {
                             // Names such as "live0" and "query7". The object has to be part of
                             // the name, as the position alone would occur twice and test names
                             // must be unique.
                             return std::string(info.param.queryObject ? "query" : "live") +
                                    std::to_string(info.param.position);
                         });

// A set drops duplicates, so two tables of 8 give 16 only if no function is shared, even between
// the tables. With a shared one, an unexpected call could not say which position it was.
TEST_F(StandIns, TablesHoldADistinctEntryInEveryPosition) {
    std::set<void*> entries;
    for (int p = 0; p < 8; ++p) {
        entries.insert(Table(live_)[p]);
        entries.insert(Table(query_)[p]);
    }
    EXPECT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries.count(nullptr), 0u);
}

// A menu entry as a plug-in registers one: counts the host's calls of it.
struct CountingMenu {
    // The host is given the address of this member, and its calls come back through the table to
    // Invoke.
    BwApiCallbackBase callback{&vx::CallbackTable<CountingMenu, -1>::table};
    int calls = 0;
    // Returning the running count lets the test see both that the call arrived and that its result
    // got back to the host.
    int32_t Invoke(BwApiGarment, int32_t, const char*) { return ++calls; }
};

// The stand-in host is one per process, so one simulator at a time owns it.
TEST(HostSimulatorDeathTest, ASecondSimulatorWhileOneLivesAbortsAndSaysWhy) {
    standin::HostSimulator first;
    // The first simulator is alive in the child process too, so making the second one there is
    // what ends it.
    EXPECT_DEATH(standin::HostSimulator second, "a second simulator was made while another one lives");
}

TEST(HostSimulator, ItsEndLeavesTheStandInAsANewOneStarts) {
    vx::OnHostThread();
    CountingMenu menu;
    {
        standin::HostSimulator host;
        ASSERT_EQ(BwApiMenuFunctionAdd("Count", &menu.callback, 3), 0);
        EXPECT_EQ(host.SelectMenu(3), 1);
        EXPECT_EQ(host.JournalSize(), 1u);
    }
    EXPECT_EQ(StandInJournalCount(), 0) << "the journal is cleared";
    int32_t result = 0;
    EXPECT_EQ(StandInInvokeMenu(3, standin::kGarment, &result), 0) << "the registration is dropped";
    EXPECT_EQ(menu.calls, 1);

    // And the next owner finds it so, after a Reset as well as when it is made.
    standin::HostSimulator next;
    ASSERT_EQ(BwApiMenuFunctionAdd("Count", &menu.callback, 3), 0);
    next.Reset();
    EXPECT_EQ(next.JournalSize(), 0u);
    EXPECT_EQ(next.SelectMenu(3), std::nullopt);
}

// What a plug-in's deferred requests meet at an unload: a host that drops them,
// or one that keeps its plain pointers and delivers them all the same, those
// queued before it and those its threads make after it. A request can be held
// on its thread until the test lets it go, and a reset lets it go too.
TEST(HostSimulator, AnUnloadDropsOrKeepsTheDeferredRequestsAsTheHostDoes) {
    vx::OnHostThread();
    struct Case {
        bool keeps;
        int delivered;
    };
    for (const Case c : {Case{false, 0}, Case{true, 2}}) {
        SCOPED_TRACE(c.keeps ? "keeps its pointers" : "drops them");
        standin::HostSimulator host;
        CountingMenu deferred;
        host.SetUnloadKeepsPointers(c.keeps);
        ASSERT_EQ(BwApiUpdateSessionFunctionSet_v2(&deferred.callback), 0);
        ASSERT_EQ(BwApiUpdateSessionFunctionRequest_v2("id", 1, "queued before"), 0);
        StandInForgetPlugin();  // the host unloads the plug-in
        host.HoldRequests(true);
        std::thread worker([] { BwApiUpdateSessionFunctionRequest_v2("id", 1, "made after"); });
        for (int i = 0; i < 500 && host.RequestsHeld() == 0; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(host.RequestsHeld(), 1);
        EXPECT_EQ(host.DeferredQueued(), c.keeps ? 1 : 0) << "the held one is not queued yet";
        host.HoldRequests(false);
        worker.join();
        EXPECT_EQ(host.RequestsHeld(), 0);
        EXPECT_EQ(host.DeliverDeferred(0), c.delivered);
        EXPECT_EQ(deferred.calls, c.delivered);
    }
    standin::HostSimulator host;
    host.HoldRequests(true);
    std::thread worker([] { BwApiUpdateSessionFunctionRequest_v2("id", 1, "held"); });
    for (int i = 0; i < 500 && host.RequestsHeld() == 0; ++i) std::this_thread::sleep_for(10ms);
    host.Reset();
    worker.join();  // would never return if the reset kept it
    EXPECT_EQ(host.RequestsHeld(), 0);
}

}  // namespace
