// "Render to Vantrix" on the host's thread, against the stand-in host.
#include "export/render_command.h"
#include "base/guard.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "export/export_claims.h"
#include "export/export_request.h"
#include "export/file_name.h"
#include "hostapi/callback_object.h"
#include "settings/plugin_settings.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

namespace vx {

// What a failed comparison prints.
void PrintTo(RenderOutcome outcome, std::ostream* os) { *os << RenderResult(outcome).description(); }
// GoogleTest finds this overload by the argument's namespace, so it has to stay in vx. A result
// that carries the host's error code prints it in brackets after the description, which tells
// apart two codes that share the text UNKNOWN.
void PrintTo(const RenderResult& result, std::ostream* os) {
    *os << result.description();
    if (const auto code = result.exportError()) *os << " (" << *code << ")";
}

}  // namespace vx

namespace {

using vx::RenderOutcome;

namespace fs = std::filesystem;
using standin::HostSimulator;

// A 2019.1 request is these three pieces with two texts set between them: the avatar setting goes
// after k2019Before without quotes, and the path goes between k2019Between and k2019After, which
// bring its quotes. The result has ten top-level keys.
constexpr const char* k2019Before = R"({"include_avatar":)";
constexpr const char* k2019Between =
    R"(,"layout":{"layout_type":"layout_uv","piece":"per_piece_square","dpi":300},"export_inside":true,"scale":1,)"
    R"("up_axis":"z","use_pattern_pieces_names":true,"3d_format":"autodesk_fbx","path":")";
constexpr const char* k2019After = R"(","version":"FBX201800","type":"binary"})";
// The 8.0 request shares k2019Before but has only three top-level keys: include_avatar, layout and
// path. Here export_inside sits inside layout_uv instead of at the top level.
constexpr const char* k80Between =
    R"(,"layout":{"layout_uv":{"piece":"per_piece_square","export_inside":true}},"path":")";
constexpr const char* k80After = R"("})";

// What the menu hands the command: the garment exported last and the object the
// host is to call with a worker's failure, which no worker here reports.
std::string CurrentGarmentName;
// The address of the callback member is what the command gets and what Handoff looks for in the
// host's recorded calls, so the object must be the one global instance and not a copy.
struct ErrorHandler {
    BwApiCallbackBase callback{&vx::CallbackTable<ErrorHandler, vx::kInvokeFailedResult>::table};
    int32_t Invoke(BwApiGarment, int32_t, const char*) { return 1; }
} TheImportErrorHandler;

// The command as the menu runs it, with the worker's start replaced.
vx::RenderResult RenderWith(vx::WorkerStarter starter) {
    vx::OnHostThread();  // the test's thread plays the host's
    return vx::RunRenderCommand(CurrentGarmentName, standin::kGarment, vx::HostGeneration::V2019_1,
                                {&TheImportErrorHandler.callback, starter});
}

// The file path as the command builds it: "/" its only separator.
std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A renderer installation whose settings file names an existing textures folder,
// in place before the settings record is first built, so it becomes the default.
class DefaultFolderEnvironment : public ::testing::Environment {
public:
    // The order matters: the registry scope is in place before Register writes the installation,
    // the settings file exists before it is registered, and the default folder is asked for last,
    // once all it depends on is there.
    void SetUp() override {
        registry_ = std::make_unique<vxtest::RegistryScope>();
        dir_ = std::make_unique<vxtest::TempDir>(L"vxrender");
        const fs::path resources = dir_->Path() / L"resources";
        const fs::path textures = dir_->Path() / L"textures";
        vxtest::WriteFile(dir_->Path() / L"bin" / L"Vantrix.exe", "not a program");
        vxtest::WriteFile(resources / L"VX9Settings.xml", "<settings><folders><textures_default>" +
                                                              vx::PathToUtf8(textures) +
                                                              "</textures_default></folders></settings>");
        vxtest::Register(
            {HKEY_CURRENT_USER, 9, (dir_->Path() / L"bin" / L"Vantrix.exe").wstring(), L"", resources.wstring()});
        fs::create_directories(textures / L"VStitcher");
        defaultFolder = vx::PluginSettings::Instance().GetDefaultTexturesDir();
    }
    // GoogleTest calls this after the last test. The reset order is written out because the
    // members' own destruction would run only when the environment object is deleted.
    void TearDown() override {
        dir_.reset();
        registry_.reset();
    }
    // Static, so tests can build the expected question and file path without a pointer to the
    // environment. It is empty until SetUp has run and must not be read during static
    // initialization.
    static inline std::string defaultFolder;

private:
    std::unique_ptr<vxtest::RegistryScope> registry_;
    std::unique_ptr<vxtest::TempDir> dir_;
};

// Registered during static initialization, which comes before the tests run. GoogleTest takes
// ownership of the pointer and deletes the environment itself, so nothing here may delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DefaultFolderEnvironment);

// Stands in for the worker: records the hand-off and what the host had seen by then.
struct Handoff {
    // The starters are plain static functions with no object to write to, so the record is static
    // too. Only calls is set back for a new test; the other fields keep the values of the latest
    // hand-off, so check calls before trusting them.
    static inline int calls = 0;
    static inline std::string modelName, filePath;
    static inline bool handlerRegisteredBefore = false;
    static inline bool fileExisted = false;
    static inline HostSimulator* host = nullptr;

    // A worker that ends at once, releasing the file as a job does.
    static bool Accept(std::string model, std::string path) {
        // Both texts are passed as copies, not moved, because path is still needed on the next
        // line: a claim is released only by the very text it was taken with, and a moved-from
        // string would leave the file claimed.
        KeepRunning(model, path);
        vx::ReleaseExportFile(path);
        return true;
    }
    // A worker whose job is still running: it keeps the file.
    static bool KeepRunning(std::string model, std::string path) {
        ++calls;
        modelName = std::move(model);
        filePath = std::move(path);
        // The flag is true only if the handler was registered exactly once since the host's last
        // Reset. After a second successful render without a Reset there are two such calls and it
        // turns false, so check it only after a single run.
        const auto sets = host->Calls("BwApiUpdateSessionFunctionSet_v2");
        handlerRegisteredBefore =
            sets.size() == 1 && sets[0].args[0] == standin::PointerText(&TheImportErrorHandler.callback);
        std::error_code ec;
        fileExisted = fs::exists(vx::Utf8Path(filePath), ec);
        return true;
    }
    // A refused start is still recorded and counted. The file is not released here, because
    // freeing it after a refusal is the command's part, which EveryEndWithoutAWorkerFreesTheFile
    // checks.
    static bool Refuse(std::string model, std::string path) {
        KeepRunning(std::move(model), std::move(path));
        return false;
    }
    // Throws before anything is recorded, so calls and the other fields stay as they were. The
    // command has to turn the exception into the same outcome as a refusal.
    static bool Throw(std::string, std::string) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

class RenderCommand : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the pointer to its host has to be set
    // again here, or Handoff would read the destroyed host of the test before.
    void SetUp() override {
        Handoff::calls = 0;
        Handoff::host = &host;
        folder_ = std::make_unique<vxtest::TempDir>(L"vxfolder");
    }
    // Runs after the test body even when an ASSERT ended it early, so misuse of the host interface
    // fails a test whose own checks passed.
    void TearDown() override { EXPECT_EQ(host.Violations(), 0); }

    vx::RenderResult Run(const std::string& garment, vx::WorkerStarter starter = Handoff::Accept) {
        host.SetGarmentName(garment);
        return RenderWith(starter);
    }
    std::string Folder() const { return folder_->Utf8(); }
    std::string FileIn(const std::string& folder, const std::string& name) const {
        return Slashed(folder) + "/" + name + ".fbx";
    }
    void StoreFolder(const std::string& folder) {
        EXPECT_TRUE(vx::PluginSettings::Instance().SaveSettings("false", folder));
    }
    std::vector<std::string> Requests() const {
        std::vector<std::string> r;
        for (const auto& c : host.Calls("BwApiRenderExport3DObject")) r.push_back(c.args[1]);
        return r;
    }
    // Each message box as "text|type".
    std::vector<std::string> Notices() const {
        std::vector<std::string> r;
        for (const auto& c : host.Calls("BwApiWndMessageBox")) r.push_back(c.args[0] + "|" + c.args[1]);
        return r;
    }
    // With `stored` as the textures folder, a render asks whether to use the
    // default folder instead and, answered yes, exports there.
    void ExpectTheDefaultOfferedFor(const std::string& stored) {
        SCOPED_TRACE(stored);
        host.Reset();
        Handoff::calls = 0;
        StoreFolder(stored);
        host.SetGarmentName("Coat");
        EXPECT_EQ(RenderWith(Handoff::Accept), RenderOutcome::HandedOver);
        const std::string question = "The path " + stored + " is invalid so the path " +
                                     DefaultFolderEnvironment::defaultFolder + " will be used instead";
        EXPECT_EQ(Notices(), std::vector<std::string>{question + "|1"});
        EXPECT_EQ(Handoff::calls, 1);
        EXPECT_EQ(Handoff::filePath, FileIn(DefaultFolderEnvironment::defaultFolder, "Coat"));
        std::error_code ec;
        fs::remove(vx::Utf8Path(Handoff::filePath), ec);
    }

    HostSimulator host;
    std::unique_ptr<vxtest::TempDir> folder_;
};

TEST(ExportRequest, ExactBytesOfBothVariants) {
    const std::string path = "C:/Garments/Dress.fbx";
    EXPECT_EQ(vx::BuildExportRequest(vx::HostGeneration::V2019_1, path, "false"),
              std::string(k2019Before) + "false" + k2019Between + "C:/Garments/Dress.fbx" + k2019After);
    EXPECT_EQ(vx::BuildExportRequest(vx::HostGeneration::V2019_1, path, "true"),
              std::string(k2019Before) + "true" + k2019Between + path + k2019After);
    // The avatar text is passed through as given: "1" stays 1 and is not turned into true.
    EXPECT_EQ(vx::BuildExportRequest(vx::HostGeneration::V8_0, path, "1"),
              std::string(k2019Before) + "1" + k80Between + path + k80After);
}

// What a conforming JSON reader makes of the request: exactly the path given,
// and never a key that a text smuggled in.
TEST(ExportRequest, AConformingReaderFindsTheExactPath) {
    struct Case {
        const char* what;
        std::string path;
    };
    // Paths that would change or break the request if copied in unescaped. In the quote case the
    // text would add a second path key, and a reader that keeps the last one would export to
    // C:/evil.fbx.
    const Case cases[] = {
        {"slashes only", "C:/Users/Jos\xC3\xA9/Textures/Dress.fbx"},
        {"backslashes that read as escapes", "C:\\VStitcher\\test\\new\\red\\bin\\fold\\Dress.fbx"},
        {"backslash before a letter JSON knows no escape for", "D:\\Dress.fbx"},
        {"a quote that would end the string", "C:/a\",\"path\":\"C:/evil.fbx"},
        {"control characters", std::string("C:/t\tn\nr\rb\bf\fz\x01\x1F", 18) + "/Dress.fbx"},
        {"a UNC path", "//server/share/Dress.fbx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const vx::HostGeneration generation : {vx::HostGeneration::V2019_1, vx::HostGeneration::V8_0}) {
            const std::string request = vx::BuildExportRequest(generation, c.path, "true");
            // With false as the last argument the parser returns a discarded value on bad input
            // instead of throwing, so one broken request is reported and the loop goes on.
            const auto doc = nlohmann::json::parse(request, nullptr, false);
            EXPECT_FALSE(doc.is_discarded()) << request;
            if (doc.is_discarded()) continue;
            EXPECT_EQ(doc.value("path", std::string()), c.path) << request;
            EXPECT_EQ(doc.value("include_avatar", false), true) << request;
            // The size catches an added key with a new name. A repeated name would not change it,
            // since the parsed object holds a name once; the path comparison above catches that
            // case.
            EXPECT_EQ(doc.size(), generation == vx::HostGeneration::V8_0 ? 3u : 10u) << request;
        }
    }
}

TEST(ExportRequest, TheAvatarTextStaysUnquotedAndCannotAddKeys) {
    struct Case {
        const char* includeAvatar;
        const char* literal;  // what a reader sees, or null when it must refuse the request
    };
    const Case cases[] = {
        {"true", "true"},
        {"false", "false"},
        {"1", "1"},
        {R"(true,"path":"C:/evil.fbx")", nullptr},
        {"true,\"type\":\"ascii\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeAvatar);
        const std::string request =
            vx::BuildExportRequest(vx::HostGeneration::V2019_1, "C:/Garments/Dress.fbx", c.includeAvatar);
        // find and rfind give the same offset only when the key's text occurs at most once. An
        // avatar text copied in with its own "path": would put one near the start and leave the
        // real one further on, so the two offsets would differ.
        EXPECT_EQ(request.find(R"("path":)"), request.rfind(R"("path":)")) << request;
        EXPECT_EQ(request.find(R"("type":)"), request.rfind(R"("type":)")) << request;
        const auto doc = nlohmann::json::parse(request, nullptr, false);
        EXPECT_EQ(doc.is_discarded(), c.literal == nullptr) << request;
        if (c.literal && !doc.is_discarded()) {
            // dump gives the value as JSON, so a 1 that had become the string "1" would show its
            // quotes and fail.
            EXPECT_EQ(doc["include_avatar"].dump(), c.literal);
            EXPECT_EQ(doc["path"], "C:/Garments/Dress.fbx");
        }
    }
}

// Each module asks for the export its own host generation reads (the shipped
// module is built for 2019.1 here, as the host gate's tests take it).
TEST_F(RenderCommand, EachModuleSendsTheRequestOfItsOwnGeneration) {
    struct Case {
        const wchar_t* module;
        const char* hostText;
        const char* garment;
        const char* between;
        const char* after;
    };
    const Case cases[] = {
        {L"VantrixPlugin.dll", R"({"name":"VStitcher","version":"2019.1"})", "Coat", k2019Between, k2019After},
        {L"VantrixPlugin_8_0.dll", R"({"name":"VStitcher","version":"7.5"})", "Dress", k80Between, k80After},
    };
    StoreFolder(Folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(vx::WideToUtf8(c.module));
        // Reset comes first so that calls recorded for the previous module are not counted. The
        // host text must be set before Init, and the garment's name before the menu runs the
        // command.
        host.Reset();
        host.SetHostText(c.hostText);
        host.SetGarmentName(c.garment);
        ASSERT_TRUE(host.Load((vxtest::BinDir() / c.module).wstring()));
        ASSERT_EQ(host.Init(), 1);
        ASSERT_EQ(host.SelectMenu(0), 0);
        const auto exports = host.Calls("BwApiRenderExport3DObject");
        ASSERT_EQ(exports.size(), 1u);
        EXPECT_EQ(exports[0].args[1],
                  std::string(k2019Before) + "false" + c.between + FileIn(Folder(), c.garment) + c.after);
        // Its worker finds no renderer of its own and removes the file.
        host.RunUntil([&] { return !host.Calls("BwApiWndMessageBox").empty(); }, std::chrono::seconds(5));
        // The wait above ends with the first message box or after five seconds, so a worker that
        // never reports shows up here as a count of 0 instead of hanging the test.
        EXPECT_EQ(host.Calls("BwApiWndMessageBox").size(), 1u);
        EXPECT_EQ(host.Violations(), 0);
    }
}

TEST_F(RenderCommand, ExistingFolderExportsWithoutAQuestionAndHandsOver) {
    StoreFolder(Folder());
    // The dot in the name checks that .fbx is appended and does not replace .summer: the file is
    // Dress.summer.fbx.
    ASSERT_EQ(Run("Dress.summer"), RenderOutcome::HandedOver);

    const std::string file = FileIn(Folder(), "Dress.summer");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    EXPECT_EQ(Requests(), std::vector<std::string>{vx::BuildExportRequest(vx::HostGeneration::V2019_1, file, "false")});
    EXPECT_EQ(CurrentGarmentName, "Dress.summer");
    ASSERT_EQ(Handoff::calls, 1);
    EXPECT_EQ(Handoff::modelName, "Dress.summer");
    EXPECT_EQ(Handoff::filePath, file);
    EXPECT_TRUE(Handoff::handlerRegisteredBefore);
    EXPECT_TRUE(Handoff::fileExisted);
}

TEST_F(RenderCommand, MissingStoredFolderAsksAndCancelEndsTheCommand) {
    const std::string missing = Folder() + "\\gone";
    StoreFolder(missing);
    // The answer is queued before the run because the command shows its question, and acts on the
    // answer, within the call. Here 2 is the answer that cancels.
    host.QueueMessageBoxAnswer(2);
    EXPECT_EQ(Run("Coat"), RenderOutcome::NotExported);

    const std::string question = "The path " + missing + " is invalid so the path " +
                                 DefaultFolderEnvironment::defaultFolder + " will be used instead";
    EXPECT_EQ(Notices(), std::vector<std::string>{question + "|1"});
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Handoff::calls, 0);
    // The name is stored even though the command was cancelled, so it is set whether or not an
    // export follows.
    EXPECT_EQ(CurrentGarmentName, "Coat");
}

TEST_F(RenderCommand, AnyOtherAnswerExportsIntoTheDefaultFolder) {
    StoreFolder(Folder() + "\\gone");
    host.QueueMessageBoxAnswer(1);
    ASSERT_EQ(Run("Coat"), RenderOutcome::HandedOver);
    const std::string file = FileIn(DefaultFolderEnvironment::defaultFolder, "Coat");
    EXPECT_EQ(Requests(), std::vector<std::string>{vx::BuildExportRequest(vx::HostGeneration::V2019_1, file, "false")});
    EXPECT_EQ(Handoff::filePath, file);
    std::error_code ec;
    // The default folder is shared by the whole test run, unlike the folder each fixture makes, so
    // the exported file is removed by hand.
    fs::remove(vx::Utf8Path(file), ec);
}

// A machine's presets stand in for the settings the user has not set, and get
// the same checks: a missing preset folder is asked about like a missing own one.
TEST_F(RenderCommand, MachinePresetsApplyWhereTheUserHasNone) {
    const std::wstring key = L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher";
    struct Case {
        const char* what;
        std::optional<std::string> userFolder;  // nothing: the user has no value
        std::string machineFolder;
        std::string exportedInto;
        bool asked;
    };
    const std::string own = Folder() + "\\own";
    const std::string preset = Folder() + "\\preset";
    fs::create_directories(vx::Utf8Path(own));
    fs::create_directories(vx::Utf8Path(preset));
    const Case cases[] = {
        {"the preset folder", std::nullopt, preset, preset, false},
        {"the user's folder wins", own, preset, own, false},
        {"a missing preset folder", std::nullopt, preset + "\\gone", DefaultFolderEnvironment::defaultFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.Reset();
        Handoff::calls = 0;
        ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        if (c.userFolder) vxtest::SetRegValue(HKEY_CURRENT_USER, key, L"TexturesDir", vx::Utf8ToWide(*c.userFolder));
        vxtest::SetRegValue(HKEY_LOCAL_MACHINE, key, L"TexturesDir", vx::Utf8ToWide(c.machineFolder));
        vxtest::SetRegValue(HKEY_LOCAL_MACHINE, key, L"IncludeAvatar", L"true");
        host.QueueMessageBoxAnswer(1);
        ASSERT_EQ(Run("Coat"), RenderOutcome::HandedOver);
        const std::string file = FileIn(c.exportedInto, "Coat");
        EXPECT_EQ(Requests(),
                  std::vector<std::string>{vx::BuildExportRequest(vx::HostGeneration::V2019_1, file, "true")});
        EXPECT_EQ(Notices().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Handoff::filePath, file);
        std::error_code ec;
        fs::remove(vx::Utf8Path(file), ec);
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

// A relative folder names a different place for every current folder: it is
// asked about as a missing one, and the default is used instead.
TEST_F(RenderCommand, ARelativeStoredFolderIsAskedAboutAsAMissingOne) {
    // Each of them exists relative to the current folder below.
    const char* relative[] = {"tex", ".", "D:", "\\Tex", "D:tex", "tex/sub"};
    fs::create_directories(folder_->Path() / L"tex" / L"sub");
    fs::create_directories(fs::path(L"\\Tex"));
    const fs::path old = fs::current_path();
    fs::current_path(folder_->Path());
    const vx::ScopeExit restore([&]() noexcept {
        std::error_code ec;
        fs::current_path(old, ec);
        fs::remove(fs::path(L"\\Tex"), ec);
    });
    for (const char* stored : relative) ExpectTheDefaultOfferedFor(stored);
}

// A folder that exists only as Windows reads the text, or is no folder of
// the file system's, is asked about like a missing one: the file path built
// from the text as written would name another place, or none.
TEST_F(RenderCommand, AFolderThatOnlyLooksLikeOneIsAskedAboutAsAMissingOne) {
    const std::string folder = Folder();
    const std::string stored[] = {folder + " ", folder + ".", "\\\\?\\" + folder, "\\\\.\\" + folder, folder + "\\CON"};
    for (const std::string& text : stored) ExpectTheDefaultOfferedFor(text);
}

TEST_F(RenderCommand, AGarmentStillBeingSentIsNotExportedAgain) {
    StoreFolder(Folder());
    ASSERT_EQ(Run("Dress", Handoff::KeepRunning), RenderOutcome::HandedOver);
    // A copy is needed: the Coat run below overwrites Handoff::filePath, and only this exact text
    // can release the job's claim.
    const std::string file = Handoff::filePath;
    // The same file in any spelling Windows gives it: the letter case of the garment too.
    for (const char* again : {"Dress", "dress", "DRESS"}) {
        SCOPED_TRACE(again);
        host.Reset();
        host.SetGarmentName(again);
        EXPECT_EQ(RenderWith(Handoff::Accept), RenderOutcome::StillSending);
        EXPECT_TRUE(host.Calls("BwApiRenderExport3DObject").empty());
        // The notice names the garment that holds the claim, Dress, and not the spelling just
        // asked for, dress or DRESS.
        EXPECT_EQ(Notices(),
                  std::vector<std::string>{
                      "The garment Dress is still being sent to Vantrix. Render it again once it has arrived|0"});
    }
    EXPECT_EQ(Handoff::calls, 1);
    {
        // The folder stored under its short name is the same folder.
        wchar_t shortName[MAX_PATH] = {};
        // GetShortPathNameW returns 0 on failure and the needed size when the buffer is too small,
        // so only a value strictly between 0 and MAX_PATH means that shortName was filled.
        const DWORD units = ::GetShortPathNameW(folder_->Wide().c_str(), shortName, MAX_PATH);
        ASSERT_TRUE(units > 0 && units < MAX_PATH);
        ASSERT_NE(std::wstring(shortName), folder_->Wide()) << "this volume keeps no short names";
        StoreFolder(vx::WideToUtf8(shortName));
        host.Reset();
        EXPECT_EQ(Run("Dress"), RenderOutcome::StillSending);
        EXPECT_TRUE(host.Calls("BwApiRenderExport3DObject").empty());
        StoreFolder(Folder());
    }
    EXPECT_EQ(Handoff::calls, 1);
    EXPECT_EQ(Run("Coat"), RenderOutcome::HandedOver) << "another garment's file is free";
    vx::ReleaseExportFile(file);  // the job ends
    EXPECT_EQ(Run("Dress"), RenderOutcome::HandedOver);
    // The three are the first Dress, Coat, and Dress after the release. The refused runs never
    // reached a starter.
    EXPECT_EQ(Handoff::calls, 3);
}

// A garment named after the 8.3 name of a running job's file ("SUMM~CHM" for
// "Summer Dress Long.fbx") would export over that very file.
TEST_F(RenderCommand, AGarmentNamedAfterARunningJobsShortNameIsNotExported) {
    StoreFolder(Folder());
    ASSERT_EQ(Run("Summer Dress Long", Handoff::KeepRunning), RenderOutcome::HandedOver);
    const std::string file = Handoff::filePath;
    ASSERT_TRUE(Handoff::fileExisted);
    wchar_t shortPath[MAX_PATH] = {};
    // Windows gives a short name only for a file that exists, which is why the hand-off must have
    // seen the exported file first.
    const DWORD units = ::GetShortPathNameW(vx::Utf8ToWide(file).c_str(), shortPath, MAX_PATH);
    ASSERT_TRUE(units > 0 && units < MAX_PATH);
    // The stem drops the extension because the command adds its own: SUMM~CHM.FBX gives the
    // garment SUMM~CHM and the path SUMM~CHM.fbx, the same file since case does not count.
    const std::string shortGarment = vx::PathToUtf8(fs::path(shortPath).stem());
    ASSERT_NE(shortGarment, "Summer Dress Long") << "this volume keeps no short names";
    // If cleaning changed the name, the command would build a path to some other file and the
    // refusal below would test nothing.
    ASSERT_EQ(vx::CleanFileName(shortGarment), shortGarment);

    host.Reset();
    EXPECT_EQ(Run(shortGarment), RenderOutcome::StillSending) << shortGarment;
    EXPECT_TRUE(host.Calls("BwApiRenderExport3DObject").empty());
    EXPECT_EQ(Notices(), std::vector<std::string>{"The garment Summer Dress Long is still being sent to Vantrix. "
                                                  "Render it again once it has arrived|0"});
    vx::ReleaseExportFile(file);  // the job ends
    EXPECT_EQ(Run(shortGarment), RenderOutcome::HandedOver);
    EXPECT_EQ(Handoff::calls, 2);
}

// However the command ends without a running worker, the next render of the
// same garment is not refused.
TEST_F(RenderCommand, EveryEndWithoutAWorkerFreesTheFile) {
    struct Case {
        const char* what;
        int32_t exportResult;
        vx::WorkerStarter starter;
    };
    const Case cases[] = {
        {"the export failed", -4, Handoff::Accept},
        {"the worker could not start", 0, Handoff::Refuse},
        {"starting the worker threw", 0, Handoff::Throw},
    };
    StoreFolder(Folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.Reset();
        // The failure applies to the first render only. It is set back to 0 before the second, so
        // that a file still claimed is the one thing that could stop it. Accept then releases the
        // file, and the next case starts with it free.
        host.SetExportResult(c.exportResult);
        host.SetGarmentName("Dress");
        EXPECT_FALSE(RenderWith(c.starter));
        host.SetExportResult(0);
        EXPECT_TRUE(RenderWith(Handoff::Accept));
    }
}

TEST_F(RenderCommand, HostExportErrorsAreShownInWordsAndReturned) {
    struct Case {
        int32_t code;
        const char* text;
    };
    // The codes test the edges of the known range: -23 lies between known codes and has no text,
    // -28 is one past -27, and 5 is positive. All three read UNKNOWN, yet the result must still
    // carry the exact code.
    const Case cases[] = {
        {-4, "INVALID GARMENT"},
        {5, "UNKNOWN"},
        {-1, "UNDEFINED"},
        {-27, "API NOT SUPPORTED"},
        {-23, "UNKNOWN"},
        {-28, "UNKNOWN"},
        {-22, "SET MATERIAL WRONG TYPE"},
        {-26, "NO SNAPSHOT AVAILABLE. THE AVATAR MUST BE DRESSED BEFORE THE GARMENT CAN BE TRANSFERED TO VANTRIX"},
    };
    StoreFolder(Folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        host.Reset();
        host.SetExportResult(c.code);
        host.SetGarmentName("Dress");
        EXPECT_EQ(RenderWith(Handoff::Accept), vx::RenderResult::ExportError(c.code));
        EXPECT_EQ(Notices(), std::vector<std::string>{std::string("Export failed with error: ") + c.text + "|0"});
        // The error handler is registered only after a successful export, so a failed one leaves
        // the host without a handler for a job that never starts.
        EXPECT_TRUE(host.Calls("BwApiUpdateSessionFunctionSet_v2").empty());
    }
    EXPECT_EQ(Handoff::calls, 0);
}

TEST_F(RenderCommand, TheFileAlwaysLiesDirectlyInTheChosenFolder) {
    struct Case {
        const char* garment;
        const char* fileName;
    };
    // Separators, reserved characters and control characters each become one underscore, as does
    // each byte that is not valid UTF-8: \xFF and the unfinished \xC3 give two. A device name gets
    // an underscore in front, judged without case and by the part before the dot, so LPT1.summer
    // becomes _LPT1.summer. Superscript one, two and three count as device digits; superscript
    // four, the digit 0 and a second digit do not.
    const Case cases[] = {
        {"Dress", "Dress"},
        {"C:\\Users\\me\\Documents\\report", "C__Users_me_Documents_report"},
        {"..\\..\\Windows\\evil", ".._.._Windows_evil"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\tand\nnewline", "tab_and_newline"},
        {"", "_"},
        {"CON", "_CON"},
        {"nul", "_nul"},
        {"Com7", "_Com7"},
        {"LPT1.summer", "_LPT1.summer"},
        {"COM0", "COM0"},
        {"COM\xC2\xB9", "_COM\xC2\xB9"},
        {"lpt\xC2\xB2.summer", "_lpt\xC2\xB2.summer"},
        {"Com\xC2\xB3 ", "_Com\xC2\xB3 "},
        {"COM\xC2\xB4", "COM\xC2\xB4"},
        {"LPT\xE2\x81\xB4", "LPT\xE2\x81\xB4"},
        {"COM\xC2\xB9\xC2\xB2", "COM\xC2\xB9\xC2\xB2"},
        {"CONSOLE", "CONSOLE"},
        {"Robe d'\xC3\xA9t\xC3\xA9 \xE5\xA4\x8F", "Robe d'\xC3\xA9t\xC3\xA9 \xE5\xA4\x8F"},
        {"bad\xFF\xC3utf8", "bad__utf8"},
    };
    StoreFolder(Folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.garment);
        EXPECT_EQ(vx::CleanFileName(c.garment), c.fileName);
        Handoff::calls = 0;
        EXPECT_EQ(Run(c.garment), RenderOutcome::HandedOver);
        EXPECT_EQ(Handoff::calls, 1);
        if (Handoff::calls != 1) continue;  // nothing was handed over to look at
        // The worker gets the cleaned name as the model name, not the garment's own text, so the
        // model and its file agree.
        EXPECT_EQ(Handoff::modelName, c.fileName);
        EXPECT_EQ(Handoff::filePath, FileIn(Folder(), c.fileName));
        // Comparing the parent folder proves that no separator survived: ..\..\Windows\evil keeps
        // its dots but is a single file name.
        EXPECT_EQ(vx::Utf8Path(Handoff::filePath).parent_path(), folder_->Path());
        EXPECT_TRUE(Handoff::fileExisted);
    }
}

TEST_F(RenderCommand, AWorkerThatCannotStartLeavesNoFileAndTellsTheUser) {
    StoreFolder(Folder());
    for (vx::WorkerStarter starter : {Handoff::Refuse, Handoff::Throw}) {
        SCOPED_TRACE(starter == Handoff::Refuse ? "the worker could not start" : "starting the worker threw");
        host.Reset();
        host.SetGarmentName("Dress");
        EXPECT_EQ(RenderWith(starter), RenderOutcome::WorkerNotStarted);
        // Expected rather than asserted, with the check for empty below, so that a missing notice
        // does not stop the loop before the second starter is tried.
        const auto notices = host.Calls("BwApiWndMessageBox");
        EXPECT_EQ(notices.size(), 1u);
        if (!notices.empty()) {
            EXPECT_EQ(notices[0].args[0].rfind("Import failed with error: ", 0), 0u) << notices[0].args[0];
        }
        std::error_code ec;
        // The export had already succeeded by the time the start failed, so the command itself
        // must delete the file it will not hand over.
        EXPECT_FALSE(fs::exists(folder_->Path() / L"Dress.fbx", ec));
    }
}

}  // namespace
