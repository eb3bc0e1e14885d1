// The settings page's Status view from the plug-in's side: the real plug-in in
// the host simulator, asked "status:|" on installations laid out as the
// renderer's installer would, and after real renders.
#include "base/utf8_path.h"
#include "base/utf8_scan.h"
#include "tests/e2e/e2e_support.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace {

using namespace e2e;

// A parsed answer, read the way the page reads it: a member or element that
// is missing reads as null rather than failing the test on the spot.
class JsonValue {
public:
    JsonValue() = default;
    explicit JsonValue(nlohmann::json document)
        : root_(std::make_shared<const nlohmann::json>(std::move(document))), node_(root_.get()) {}

    JsonValue operator[](const char* key) const {
        if (!node_ || !node_->is_object()) return {};
        const auto at = node_->find(key);
        return at == node_->end() ? JsonValue{} : JsonValue(root_, &*at);
    }
    // An int, so that a literal 0 is an index and not a key.
    JsonValue operator[](int index) const {
        const auto i = static_cast<size_t>(index);
        return node_ && node_->is_array() && index >= 0 && i < node_->size() ? JsonValue(root_, &(*node_)[i])
                                                                             : JsonValue{};
    }
    bool IsNull() const { return !node_ || node_->is_null(); }
    size_t Size() const { return node_ && (node_->is_array() || node_->is_object()) ? node_->size() : 0; }
    std::optional<std::string> Text() const {
        return node_ && node_->is_string() ? std::optional(node_->get<std::string>()) : std::nullopt;
    }
    std::optional<double> Number() const {
        return node_ && node_->is_number() ? std::optional(node_->get<double>()) : std::nullopt;
    }
    std::optional<bool> Bool() const {
        return node_ && node_->is_boolean() ? std::optional(node_->get<bool>()) : std::nullopt;
    }
    std::vector<std::string> Keys() const {  // of an object, sorted
        std::vector<std::string> keys;
        if (node_ && node_->is_object())
            for (const auto& [key, value] : node_->items()) keys.push_back(key);
        return keys;
    }

private:
    JsonValue(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node)
        : root_(std::move(root)), node_(node) {}

    std::shared_ptr<const nlohmann::json> root_;
    const nlohmann::json* node_ = nullptr;
};

constexpr BwApiWindow kWindow = 7;  // the stand-in host's window id

// Each test in a process of its own (tests/e2e/CMakeLists.txt): a job of an
// earlier one may still be running, and hand its notice to the next.
class StatusInHost : public PluginInHost {
protected:
    // Opens Settings and asks for the status as the page does: the answer, parsed.
    JsonValue AskStatus() {
        if (!host.WindowOpen(kWindow)) {
            EXPECT_EQ(host.SelectMenu(1), 0);
        }
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, "status:|"), 0);
        for (const auto& call : host.JournalFrom(from)) {
            EXPECT_NE(call.function, "BwApiWndMessageBox") << "a status request is no settings reply";
            EXPECT_NE(call.function, "BwApiWndHTMLMessageSend") << "answered on the host's thread";
        }
        // The answer is made on a thread of the plug-in's and comes back through the deferred call.
        std::vector<std::string> sent;
        const auto answered = [&] {
            sent.clear();
            for (const auto& call : host.JournalFrom(from))
                if (call.function == "BwApiWndHTMLMessageSend") sent.push_back(call.args.at(1));
            return !sent.empty();
        };
        EXPECT_TRUE(host.RunUntil(answered, 20s)) << "no status answer came";
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1u) return {};
        const std::string& text = sent[0];
        EXPECT_EQ(text.rfind("status:|", 0), 0u) << text;
        const std::string json = text.substr(std::min<size_t>(text.size(), 8));
        EXPECT_EQ(vx::ValidUtf8(json, '?'), json) << "not UTF-8";
        last = json;
        try {
            return JsonValue(nlohmann::json::parse(json));
        } catch (const nlohmann::json::exception& e) {
            ADD_FAILURE() << e.what() << " in " << json;
            return {};
        }
    }
    std::string last;  // the last answer's JSON, for messages
};

std::string Utf8(const fs::path& path) { return vx::PathToUtf8(path); }

// An installation as the status must name it.
struct Named {
    int version;
    bool forAllUsers;
    vxtest::StandInInstallation files;
};

// What the answer must say of one layout.
struct Expected {
    std::optional<Named> renderer, liveLink;
    bool library = true;  // the live link's 64-bit library exists
    std::string defaultSource = "no-renderer";
    std::optional<Named> defaultFrom;  // whose settings file and log
};

struct Layout {
    const char* name;
    // Lays out the installation and says what the status must give; may hold a
    // file open until the plug-in has loaded.
    std::function<Expected(const vxtest::TempDir&, std::optional<vx::UniqueFileHandle>&)> install;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

const std::string kSettingsXml = "<Settings><folders><textures_default>D:\\Tex</textures_default></folders></Settings>";

vxtest::StandInOptions With(HKEY hive, int version, bool settings = true) {
    vxtest::StandInOptions o;
    o.hive = hive;
    o.version = version;
    if (settings) o.settingsXml = kSettingsXml;
    return o;
}

class StatusOfAnInstallation : public StatusInHost, public ::testing::WithParamInterface<Layout> {};

TEST_P(StatusOfAnInstallation, IsWhatTheNextRenderWouldUse) {
    std::optional<vx::UniqueFileHandle> held;
    const Expected want = GetParam().install(dir, held);
    LoadPlugin();
    held.reset();
    const JsonValue status = AskStatus();
    SCOPED_TRACE(last);
    EXPECT_EQ(status.Keys(), (std::vector<std::string>{"live_link", "live_link_helper", "log", "renderer", "renders",
                                                       "settings", "textures"}));
    EXPECT_EQ(status["live_link_helper"]["running"].Bool(), false) << "no render has needed it";
    EXPECT_TRUE(status["live_link_helper"]["pid"].IsNull());
    EXPECT_TRUE(status["live_link_helper"]["last_exit_code"].IsNull());
    EXPECT_EQ(status["live_link_helper"]["program"].Text(), Utf8(vxtest::BinDir() / L"VantrixLiveLink.exe"));
    EXPECT_EQ(status["live_link_helper"]["program_exists"].Bool(), true);

    const JsonValue& renderer = status["renderer"];
    if (!want.renderer) {
        EXPECT_TRUE(renderer.IsNull());
    } else {
        EXPECT_EQ(renderer["version"].Number(), want.renderer->version);
        EXPECT_EQ(renderer["for_all_users"].Bool(), want.renderer->forAllUsers);
        EXPECT_EQ(renderer["program"].Text(), Utf8(want.renderer->files.binName));
    }

    const JsonValue& link = status["live_link"];
    if (!want.liveLink) {
        EXPECT_TRUE(link.IsNull());
    } else {
        const fs::path bin = want.liveLink->files.binFolder;
        EXPECT_EQ(link["version"].Number(), want.liveLink->version);
        EXPECT_EQ(link["for_all_users"].Bool(), want.liveLink->forAllUsers);
        EXPECT_EQ(link["folder"].Text(), Utf8(bin));
        // The files the loader tries, in its order; only the 64-bit one is laid out.
        EXPECT_EQ(link["files"].Size(), 2u);
        EXPECT_EQ(link["files"][0]["path"].Text(), Utf8(bin / L"orvvantrixlive6_32.so"));
        EXPECT_EQ(link["files"][0]["exists"].Bool(), false);
        EXPECT_EQ(link["files"][1]["path"].Text(), Utf8(bin / L"orvvantrixlive6_64.so"));
        EXPECT_EQ(link["files"][1]["exists"].Bool(), want.library);
    }

    // The folder the fixture stored, which exists; the default as found at load.
    const JsonValue& textures = status["textures"];
    EXPECT_EQ(textures["folder"].Text(), Utf8(folder));
    EXPECT_EQ(textures["exists"].Bool(), true);
    EXPECT_EQ(textures["is_folder"].Bool(), true);
    EXPECT_EQ(textures["is_default"].Bool(), false);
    const JsonValue& origin = textures["default"];
    EXPECT_EQ(origin["source"].Text(), want.defaultSource);
    EXPECT_EQ(origin["folder"].Text(), want.defaultSource == "settings-file" ? "D:/Tex/VStitcher" : "");
    if (want.defaultFrom)
        EXPECT_EQ(origin["settings_file"].Text(), Utf8(want.defaultFrom->files.resourceFolder / L"VX9Settings.xml"));
    else
        EXPECT_TRUE(origin["settings_file"].IsNull());

    const JsonValue& log = status["log"];
    if (want.defaultFrom) {
        EXPECT_EQ(log["path"].Text(), Utf8(want.defaultFrom->files.resourceFolder / L"sceneapi.log"));
        EXPECT_EQ(log["folder_exists"].Bool(), true);
    } else {
        EXPECT_TRUE(log["path"].IsNull());
        EXPECT_EQ(log["folder_exists"].Bool(), false);
    }
    EXPECT_EQ(status["renders"].Size(), 0u);
    // Files only: the library was not loaded for this.
    EXPECT_EQ(TraceCount("live-link"), 0u);
}

const HKEY CU = HKEY_CURRENT_USER;
const HKEY LM = HKEY_LOCAL_MACHINE;

INSTANTIATE_TEST_SUITE_P(
    Status, StatusOfAnInstallation,
    ::testing::Values(Layout{"None", [](const vxtest::TempDir&, auto&) { return Expected{}; }},
                      Layout{"Version9ForThisUser",
                             [](const vxtest::TempDir& at, auto&) {
                                 const Named nine{9, false, vxtest::InstallStandInRenderer(at, With(CU, 9))};
                                 return Expected{nine, nine, true, "settings-file", nine};
                             }},
                      Layout{"Version9ForAllUsers",
                             [](const vxtest::TempDir& at, auto&) {
                                 const Named nine{9, true, vxtest::InstallStandInRenderer(at, With(LM, 9))};
                                 return Expected{nine, nine, true, "settings-file", nine};
                             }},
                      // Renders start, but no live link of 8 or 9 can confirm them.
                      Layout{"OnlyVersion10",
                             [](const vxtest::TempDir& at, auto&) {
                                 const Named ten{10, false, vxtest::InstallStandInRenderer(at, With(CU, 10))};
                                 return Expected{ten, std::nullopt, true, "settings-file", ten};
                             }},
                      // Version 10 is started, version 9's live link asked.
                      Layout{"Versions9And10",
                             [](const vxtest::TempDir& at, auto&) {
                                 const Named nine{9, true, vxtest::InstallStandInRenderer(at, With(LM, 9))};
                                 const Named ten{10, false, vxtest::InstallStandInRenderer(at, With(CU, 10))};
                                 return Expected{ten, nine, true, "settings-file", ten};
                             }},
                      Layout{"Version9WithoutItsLiveLinkLibrary",
                             [](const vxtest::TempDir& at, auto&) {
                                 vxtest::StandInOptions o = With(CU, 9);
                                 o.library = vxtest::StandInLibrary::None;
                                 const Named nine{9, false, vxtest::InstallStandInRenderer(at, o)};
                                 return Expected{nine, nine, false, "settings-file", nine};
                             }},
                      Layout{"SettingsFileMissing",
                             [](const vxtest::TempDir& at, auto&) {
                                 const Named nine{9, false, vxtest::InstallStandInRenderer(at, With(CU, 9, false))};
                                 return Expected{nine, nine, true, "no-settings-file", nine};
                             }},
                      // Held open without sharing by another program while the plug-in loads.
                      Layout{"SettingsFileUnreadable",
                             [](const vxtest::TempDir& at, std::optional<vx::UniqueFileHandle>& held) {
                                 const Named nine{9, false, vxtest::InstallStandInRenderer(at, With(CU, 9))};
                                 held.emplace(::CreateFileW((nine.files.resourceFolder / L"VX9Settings.xml").c_str(),
                                                            GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                            FILE_ATTRIBUTE_NORMAL, nullptr));
                                 EXPECT_TRUE(*held) << "the settings file could not be held";
                                 return Expected{nine, nine, true, "unreadable", nine};
                             }},
                      Layout{"NonAsciiResourceFolder",
                             [](const vxtest::TempDir& at, auto&) {
                                 vxtest::StandInOptions o = With(CU, 9);
                                 o.folder = L"Programme\\Jos\u00e9 \u7eb9\u7406\\Vantrix 9";
                                 const Named nine{9, false, vxtest::InstallStandInRenderer(at, o)};
                                 return Expected{nine, nine, true, "settings-file", nine};
                             }}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The last renders, newest first: one still waiting, then arrived, then one that
// failed with the reason its notice gave.
TEST_F(StatusInHost, RecentRendersSayWhatTheJobsDid) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"delay:2500");
    LoadPlugin();
    ASSERT_EQ(Render("Summer Dress"), 0);
    const auto rendered = Clock::now();

    JsonValue status = AskStatus();
    ASSERT_EQ(status["renders"].Size(), 1u) << last;
    EXPECT_EQ(status["renders"][0]["garment"].Text(), "Summer Dress");
    EXPECT_EQ(status["renders"][0]["outcome"].Text(), "waiting") << last;
    const std::string started = status["renders"][0]["started"].Text().value_or("");
    EXPECT_EQ(started.size(), 19u) << started;  // YYYY-MM-DD HH:MM:SS
    // Asked again a while later, the seconds so far have grown.
    host.RunUntil([] { return false; }, 1500ms);
    status = AskStatus();
    EXPECT_EQ(status["renders"][0]["outcome"].Text(), "waiting") << last;
    EXPECT_GE(status["renders"][0]["seconds"].Number().value_or(-1), 1) << last;

    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Summer Dress")); }, 10s));
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - rendered).count();
    status = AskStatus();
    ASSERT_EQ(status["renders"].Size(), 1u) << last;
    EXPECT_EQ(status["renders"][0]["outcome"].Text(), "arrived") << last;
    // Arrived at the first poll after the delay, 2 or 3 whole seconds after the
    // launch: not at the removal, which comes a pause of a second later.
    const double seconds = status["renders"][0]["seconds"].Number().value_or(-1);
    EXPECT_GE(seconds, 2) << last;
    EXPECT_LE(seconds * 1000, static_cast<double>(tookMs - 1000)) << last << " removed after " << tookMs << " ms";
    EXPECT_TRUE(status["renders"][0]["reason"].IsNull()) << last;
    EXPECT_TRUE(Notices().empty());

    // The renderer goes away; the next render fails.
    { vxtest::RegistryScope uninstalled; }
    vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir", folder.wstring());
    ASSERT_EQ(Render("Coat"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Notices().empty(); }, 10s));
    status = AskStatus();
    ASSERT_EQ(status["renders"].Size(), 2u) << last;
    const JsonValue& failed = status["renders"][0];
    EXPECT_EQ(failed["garment"].Text(), "Coat");
    EXPECT_EQ(failed["outcome"].Text(), "failed");
    EXPECT_EQ(failed["reason"].Text(), "VANTRIX INSTALLATION NOT FOUND");
    EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: " + failed["reason"].Text().value_or("")});
    EXPECT_EQ(status["renders"][1]["garment"].Text(), "Summer Dress");
    EXPECT_EQ(status["renders"][1]["outcome"].Text(), "arrived");
    // The renderer is gone from the answer too.
    EXPECT_TRUE(status["renderer"].IsNull()) << last;
}

// A renderer that closed before its model arrived: how long it ran, and its code.
TEST_F(StatusInHost, ARenderWhoseRendererClosedSaysHowItEnded) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetRenderer(L"exit:3");
    LoadPlugin();
    const auto start = Clock::now();
    ASSERT_EQ(Render("Refused"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Notices().empty(); }, 30s));
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const JsonValue status = AskStatus();
    ASSERT_EQ(status["renders"].Size(), 1u) << last;
    const JsonValue& failed = status["renders"][0];
    EXPECT_EQ(failed["outcome"].Text(), "failed") << last;
    EXPECT_EQ(failed["reason"].Text(), "VANTRIX CLOSED BEFORE THE MODEL ARRIVED") << last;
    EXPECT_EQ(failed["renderer_exit"]["exit_code"].Number(), 3) << last;
    const double ranMs = failed["renderer_exit"]["after_ms"].Number().value_or(-1);
    EXPECT_GE(ranMs, 0) << last;
    EXPECT_LE(ranMs, static_cast<double>(tookMs)) << last << ": it ran no longer than the job";
    EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: VANTRIX CLOSED BEFORE THE MODEL ARRIVED"});
}

// A connect that never returns: the job says so at the end of its budget, and
// the helper it hung in is ended. The next render, once the library answers
// again, starts a fresh helper, which the view shows, and arrives.
TEST_F(StatusInHost, ALiveLinkThatStopsAnsweringIsToldAndTheNextRenderArrives) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetLiveLink(L"hang-connect");
    LoadPlugin();
    const std::string kNotResponding = "Import failed with error: VANTRIX LIVE LINK NOT RESPONDING";
    const auto start = Clock::now();
    ASSERT_EQ(Render("Stuck"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Notices().empty(); }, 40s));
    EXPECT_GE(Clock::now() - start, 19s) << "its budget, waiting for the call";
    EXPECT_EQ(Notices(), std::vector<std::string>{kNotResponding});

    JsonValue status = AskStatus();
    EXPECT_EQ(status["renders"][0]["reason"].Text(), "VANTRIX LIVE LINK NOT RESPONDING") << last;
    EXPECT_EQ(status["live_link_helper"]["running"].Bool(), false) << last << ": the helper that hung was ended";
    EXPECT_EQ(vxtest::RunningLiveLinkHelpers(), 0u);

    standins.SetLiveLink(L"normal");
    ASSERT_EQ(Render("Second"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Second")); }, 10s));
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(Notices().size(), 1u) << "the second arrived";
    status = AskStatus();
    EXPECT_EQ(status["live_link_helper"]["running"].Bool(), true) << last;
    EXPECT_GT(status["live_link_helper"]["pid"].Number().value_or(0), 0) << last;
    EXPECT_EQ(status["renders"][0]["outcome"].Text(), "arrived") << last;
}

// A library that crashes in scene_xml takes only its helper along: the host
// goes on, the notice is shown at once, the view says how the helper ended,
// and the next render is confirmed.
TEST_F(StatusInHost, ALiveLinkThatCrashesIsToldWithHowItEndedAndTheNextRenderArrives) {
    vxtest::InstallStandInRenderer(dir);
    standins.SetLiveLink(L"crash-scene");
    LoadPlugin();
    const auto start = Clock::now();
    ASSERT_EQ(Render("Crashing"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Notices().empty(); }, 20s));
    EXPECT_LT(Clock::now() - start, 10s) << "at the poll it happened in";
    EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: VANTRIX LIVE LINK FAILED"});
    EXPECT_FALSE(Exists(FileOf("Crashing")));

    constexpr double kAccessViolation = 0xC0000005u;
    JsonValue status = AskStatus();
    EXPECT_EQ(status["renders"][0]["reason"].Text(), "VANTRIX LIVE LINK FAILED") << last;
    EXPECT_EQ(status["renders"][0]["helper_exit_code"].Number(), kAccessViolation) << last;
    EXPECT_EQ(status["live_link_helper"]["running"].Bool(), false) << last;
    EXPECT_EQ(status["live_link_helper"]["last_exit_code"].Number(), kAccessViolation) << last;

    standins.SetLiveLink(L"normal");
    ASSERT_EQ(Render("Next"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Exists(FileOf("Next")); }, 10s));
    host.RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(Notices().size(), 1u) << "the next arrived";
    EXPECT_EQ(TraceCount("published model \"Next\""), 1u);
}

// A plug-in copied without its helper program: each render says the live link
// failed, at its first poll, and the view says which file is missing.
TEST_F(StatusInHost, APlugInWithoutItsHelperProgramSaysWhichFileIsMissing) {
    vxtest::InstallStandInRenderer(dir);
    const fs::path alone = dir.Path() / L"Plugins";
    fs::create_directories(alone, ec);
    ASSERT_TRUE(fs::copy_file(vxtest::BinDir() / L"VantrixPlugin.dll", alone / L"VantrixPlugin.dll", ec)) << ec;
    ASSERT_TRUE(host.Load((alone / L"VantrixPlugin.dll").wstring()));
    ASSERT_EQ(host.Init(), 1);
    ASSERT_EQ(Render("Alone"), 0);
    ASSERT_TRUE(host.RunUntil([&] { return !Notices().empty(); }, 20s));
    EXPECT_EQ(Notices(), std::vector<std::string>{"Import failed with error: VANTRIX LIVE LINK FAILED"});
    const JsonValue status = AskStatus();
    EXPECT_EQ(status["live_link_helper"]["program"].Text(), Utf8(alone / L"VantrixLiveLink.exe")) << last;
    EXPECT_EQ(status["live_link_helper"]["program_exists"].Bool(), false) << last;
    EXPECT_EQ(status["renders"][0]["reason"].Text(), "VANTRIX LIVE LINK FAILED") << last;
}

// A stored folder that only looks like an existing one ("C:\Tex " names
// "C:\Tex" to Windows, but not as the folder of a file) is no folder the next
// render can use, as the view tells it.
TEST_F(StatusInHost, AStoredFolderThatOnlyLooksLikeOneIsNoFolder) {
    vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir", folder.wstring() + L" ");
    LoadPlugin();
    const JsonValue status = AskStatus();
    EXPECT_EQ(status["textures"]["folder"].Text(), Utf8(folder) + " ") << last;
    EXPECT_EQ(status["textures"]["exists"].Bool(), false) << last;
    EXPECT_EQ(status["textures"]["is_folder"].Bool(), false) << last;
}

// Each setting as the next render reads it: the user's own, else the machine's
// preset, else the default; the view says which.
TEST_F(StatusInHost, SaysWhereEachSettingCameFrom) {
    const fs::path preset = dir.Path() / L"Preset";
    fs::create_directories(preset, ec);
    LoadPlugin();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* avatar;
        const char* avatarSource;
        std::string folder;
        const char* folderSource;
    };
    const Case cases[] = {
        {"the fixture's folder, no avatar value", [] {}, "false", "default", Utf8(folder), "user"},
        {"the machine's avatar and folder, the user's folder",
         [&] {
             vxtest::SetRegValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"IncludeAvatar", L"true");
             vxtest::SetRegValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"TexturesDir", preset.wstring());
         },
         "true", "machine", Utf8(folder), "user"},
        {"the user's folder cleared",
         [&] { vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"TexturesDir", L""); }, "true", "machine",
         Utf8(preset), "machine"},
        {"the user's avatar", [&] { vxtest::SetRegValue(HKEY_CURRENT_USER, kSettingsKey, L"IncludeAvatar", L"false"); },
         "false", "user", Utf8(preset), "machine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const JsonValue status = AskStatus();
        const JsonValue& settings = status["settings"];
        EXPECT_EQ(settings["include_avatar"]["value"].Text(), c.avatar) << last;
        EXPECT_EQ(settings["include_avatar"]["source"].Text(), c.avatarSource) << last;
        EXPECT_EQ(settings["textures_dir"]["value"].Text(), c.folder) << last;
        EXPECT_EQ(settings["textures_dir"]["source"].Text(), c.folderSource) << last;
        EXPECT_EQ(status["textures"]["folder"].Text(), c.folder) << last;
    }
}

// Only five are kept; what a garment's name holds reaches the page as JSON text.
TEST_F(StatusInHost, KeepsTheLastFiveRendersWhateverTheirNames) {
    // No renderer: each job ends at once, "not found".
    LoadPlugin();
    const std::vector<std::string> names = {
        "One", "Two \"quoted\"", "Three\\back", "Four <b>bold</b>", "F\xC3\xBCnf \xE7\xBA\xB9", "Six\ttab"};
    for (const std::string& name : names) {
        const size_t notices = Notices().size();
        ASSERT_EQ(Render(name), 0) << name;
        ASSERT_TRUE(host.RunUntil([&] { return Notices().size() > notices; }, 10s)) << name;
    }
    const JsonValue status = AskStatus();
    ASSERT_EQ(status["renders"].Size(), 5u) << last;
    // Newest first; a tab is no file-name character, so the job waits for "Six_tab".
    const std::vector<std::string> kept = {"Six_tab", "F\xC3\xBCnf \xE7\xBA\xB9", "Four _b_bold__b_", "Three_back",
                                           "Two _quoted_"};
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(status["renders"][i]["garment"].Text(), kept[i]) << last;
        EXPECT_EQ(status["renders"][i]["reason"].Text(), "VANTRIX INSTALLATION NOT FOUND");
    }
}

// What the page asks for that the plug-in does not know is refused as the
// settings reply it would otherwise be.
TEST_F(StatusInHost, AnUnknownRequestIsRefusedLikeAnyMalformedReply) {
    LoadPlugin();
    ASSERT_EQ(host.SelectMenu(1), 0);
    for (const char* text : {"status:|x", "Status:|", "status:||", " status:|", "open-log-folder:|now", "later:|"}) {
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, text), 1) << text;
        std::vector<std::string> calls;
        for (const auto& call : host.JournalFrom(from)) calls.push_back(call.function + ":" + call.args.at(0));
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"BwApiWndMessageBox:Textures directory must be an exisiting directory",
                                            "BwApiWndHTMLMessageSend:7"}))
            << text;
        EXPECT_TRUE(host.WindowOpen(kWindow));
    }
}

}  // namespace
