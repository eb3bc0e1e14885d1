// "Render to Vantrix" on the host's thread, against the stand-in host.
#include "export/export_request.h"
#include "export/file_name.h"
#include "export/render_command.h"
#include "plugin/module_objects.h"
#include "settings/plugin_settings.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using standin::HostSimulator;

constexpr const char* k2019Before = R"({"include_avatar":)";
constexpr const char* k2019Between =
    R"(,"layout":{"layout_type":"layout_uv","piece":"per_piece_square","dpi":300},"export_inside":true,"scale":1,)"
    R"("up_axis":"z","use_pattern_pieces_names":true,"3d_format":"autodesk_fbx","path":")";
constexpr const char* k2019After = R"(","version":"FBX201800","type":"binary"})";
constexpr const char* k80Between = R"(,"layout":{"layout_uv":{"piece":"per_piece_square","export_inside":true}},"path":")";
constexpr const char* k80After = R"("})";

// A renderer installation whose settings file names an existing textures folder,
// in place before the settings record is first built, so it becomes the default.
class DefaultFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        registry_ = std::make_unique<vxtest::RegistryScope>();
        dir_ = std::make_unique<vxtest::TempDir>(L"vxrender");
        const fs::path resources = dir_->Path() / L"resources";
        const fs::path textures = dir_->Path() / L"textures";
        vxtest::WriteFile(dir_->Path() / L"bin" / L"Vantrix.exe", "not a program");
        vxtest::WriteFile(resources / L"VX9Settings.xml",
                          "<settings><folders><textures_default>" + vx::PathToUtf8(textures) +
                              "</textures_default></folders></settings>");
        vxtest::Register({HKEY_CURRENT_USER, 9, (dir_->Path() / L"bin" / L"Vantrix.exe").wstring(), L"",
                          resources.wstring()});
        fs::create_directories(textures / L"VStitcher");
        defaultFolder = vx::PluginSettings::Instance().GetDefaultTexturesDir();
    }
    void TearDown() override {
        dir_.reset();
        registry_.reset();
    }
    static inline std::string defaultFolder;

private:
    std::unique_ptr<vxtest::RegistryScope> registry_;
    std::unique_ptr<vxtest::TempDir> dir_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DefaultFolderEnvironment);

// Stands in for the worker: records the hand-off and what the host had seen by then.
struct Handoff {
    static inline int calls = 0;
    static inline std::string modelName, filePath;
    static inline bool handlerRegisteredBefore = false;
    static inline bool fileExisted = false;
    static inline HostSimulator* host = nullptr;

    static bool Accept(std::string model, std::string path) {
        ++calls;
        modelName = std::move(model);
        filePath = std::move(path);
        const auto sets = host->Calls("BwApiUpdateSessionFunctionSet_v2");
        handlerRegisteredBefore =
            sets.size() == 1 && sets[0].args[0] == Pointer(static_cast<BwApiCallbackBase*>(&vx::TheImportErrorHandler));
        std::error_code ec;
        fileExisted = fs::exists(vx::Utf8Path(filePath), ec);
        return true;
    }
    static bool Refuse(std::string model, std::string path) {
        Accept(std::move(model), std::move(path));
        return false;
    }
    static bool Throw(std::string, std::string) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }
    static std::string Pointer(const void* p) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
        return buf;
    }
};

class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override {
        Handoff::calls = 0;
        Handoff::host = &host;
        folder_ = std::make_unique<vxtest::TempDir>(L"vxfolder");
    }
    void TearDown() override { EXPECT_EQ(host.Violations(), 0); }

    int32_t Run(const std::string& garment, vx::WorkerStarter starter = Handoff::Accept) {
        host.SetGarmentName(garment);
        return vx::RunRenderCommand(vx::CurrentGarmentName, standin::kGarment, starter);
    }
    std::string Folder() const { return folder_->Utf8(); }
    void StoreFolder(const std::string& folder) { vx::PluginSettings::Instance().SaveSettings("false", folder); }
    std::vector<std::string> Requests() const {
        std::vector<std::string> r;
        for (const auto& c : host.Calls("BwApiRenderExport3DObject")) r.push_back(c.args[1]);
        return r;
    }
    std::vector<std::string> Notices() const {
        std::vector<std::string> r;
        for (const auto& c : host.Calls("BwApiWndMessageBox")) r.push_back(c.args[0] + "|" + c.args[1]);
        return r;
    }

    HostSimulator host;
    std::unique_ptr<vxtest::TempDir> folder_;
};

TEST(ExportRequest, ExactBytesOfBothVariants) {
    const std::string path = "C:\\Garments\\Dress.fbx";
    EXPECT_EQ(vx::BuildExportRequest(path, "false"),
              std::string(k2019Before) + "false" + k2019Between + "C:\\Garments\\Dress.fbx" + k2019After);
    EXPECT_EQ(vx::BuildExportRequestFor("2019_1", path, "true"),
              std::string(k2019Before) + "true" + k2019Between + path + k2019After);
    EXPECT_EQ(vx::BuildExportRequestFor("8_0", path, "1"),
              std::string(k2019Before) + "1" + k80Between + path + k80After);
    EXPECT_EQ(vx::BuildExportRequestFor("anything else", path, "false"), vx::BuildExportRequest(path, "false"));
}

TEST_F(RenderCommand, ABuildForTheEightGenerationSendsItsOwnRequest) {
    StoreFolder(Folder());
    HostSimulator fresh;
    fresh.SetHostText(R"({"name":"VStitcher","version":"7.5"})");
    fresh.SetGarmentName("Dress");
    ASSERT_TRUE(fresh.Load((vxtest::BinDir() / L"VantrixPlugin_8_0.dll").wstring()));
    ASSERT_EQ(fresh.Init(), 1);
    ASSERT_EQ(fresh.SelectMenu(0), 0);
    const auto exports = fresh.Calls("BwApiRenderExport3DObject");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].args[1], std::string(k2019Before) + "false" + k80Between + Folder() + "\\Dress.fbx" + k80After);
    // Its worker finds no renderer of its own and removes the file.
    for (int i = 0; i < 200 && fresh.Calls("BwApiWndMessageBox").empty(); ++i) fresh.DeliverDeferred(25);
    EXPECT_EQ(fresh.Calls("BwApiWndMessageBox").size(), 1u);
    EXPECT_EQ(fresh.Violations(), 0);
}

TEST_F(RenderCommand, ExistingFolderExportsWithoutAQuestionAndHandsOver) {
    StoreFolder(Folder());
    ASSERT_EQ(Run("Dress.summer"), 0);

    const std::string file = Folder() + "\\Dress.summer.fbx";
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    EXPECT_EQ(Requests(), std::vector<std::string>{vx::BuildExportRequestFor("2019_1", file, "false")});
    EXPECT_EQ(vx::CurrentGarmentName, "Dress.summer");
    ASSERT_EQ(Handoff::calls, 1);
    EXPECT_EQ(Handoff::modelName, "Dress.summer");
    EXPECT_EQ(Handoff::filePath, file);
    EXPECT_TRUE(Handoff::handlerRegisteredBefore);
    EXPECT_TRUE(Handoff::fileExisted);
}

TEST_F(RenderCommand, MissingStoredFolderAsksAndCancelEndsTheCommand) {
    const std::string missing = Folder() + "\\gone";
    StoreFolder(missing);
    host.QueueMessageBoxAnswer(2);
    EXPECT_EQ(Run("Coat"), 1);

    const std::string question = "The path " + missing + " is invalid so the path " +
                                 DefaultFolderEnvironment::defaultFolder + " will be used instead";
    EXPECT_EQ(Notices(), std::vector<std::string>{question + "|1"});
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Handoff::calls, 0);
    EXPECT_EQ(vx::CurrentGarmentName, "Coat");
}

TEST_F(RenderCommand, AnyOtherAnswerExportsIntoTheDefaultFolder) {
    StoreFolder(Folder() + "\\gone");
    host.QueueMessageBoxAnswer(1);
    ASSERT_EQ(Run("Coat"), 0);
    const std::string file = DefaultFolderEnvironment::defaultFolder + "\\Coat.fbx";
    EXPECT_EQ(Requests(), std::vector<std::string>{vx::BuildExportRequestFor("2019_1", file, "false")});
    EXPECT_EQ(Handoff::filePath, file);
    std::error_code ec;
    fs::remove(vx::Utf8Path(file), ec);
}

TEST_F(RenderCommand, HostExportErrorsAreShownInWordsAndReturned) {
    struct Case {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {-4, "INVALID GARMENT"}, {5, "UNKNOWN"},    {-1, "UNDEFINED"}, {-27, "API NOT SUPPORTED"},
        {-23, "UNKNOWN"},        {-28, "UNKNOWN"},  {-22, "SET MATERIAL WRONG TYPE"},
        {-26, "NO SNAPSHOT AVAILABLE. THE AVATAR MUST BE DRESSED BEFORE THE GARMENT CAN BE TRANSFERED TO VANTRIX"},
    };
    StoreFolder(Folder());
    for (const auto& c : cases) {
        HostSimulator fresh;
        Handoff::host = &fresh;
        fresh.SetExportResult(c.code);
        fresh.SetGarmentName("Dress");
        EXPECT_EQ(vx::RunRenderCommand(vx::CurrentGarmentName, standin::kGarment, Handoff::Accept), c.code);
        const auto notices = fresh.Calls("BwApiWndMessageBox");
        ASSERT_EQ(notices.size(), 1u) << c.code;
        EXPECT_EQ(notices[0].args[0], std::string("Export failed with error: ") + c.text);
        EXPECT_EQ(notices[0].args[1], "0");
        EXPECT_TRUE(fresh.Calls("BwApiUpdateSessionFunctionSet_v2").empty());
    }
    EXPECT_EQ(Handoff::calls, 0);
}

TEST_F(RenderCommand, TheFileAlwaysLiesDirectlyInTheChosenFolder) {
    struct Case {
        const char* garment;
        const char* fileName;
    };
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
        {"CONSOLE", "CONSOLE"},
        {"Robe d'\xC3\xA9t\xC3\xA9 \xE5\xA4\x8F", "Robe d'\xC3\xA9t\xC3\xA9 \xE5\xA4\x8F"},
        {"bad\xFF\xC3utf8", "bad__utf8"},
    };
    StoreFolder(Folder());
    for (const auto& c : cases) {
        EXPECT_EQ(vx::CleanFileName(c.garment), c.fileName) << c.garment;
        Handoff::calls = 0;
        ASSERT_EQ(Run(c.garment), 0) << c.garment;
        ASSERT_EQ(Handoff::calls, 1);
        EXPECT_EQ(Handoff::modelName, c.fileName);
        EXPECT_EQ(Handoff::filePath, Folder() + "\\" + c.fileName + ".fbx");
        EXPECT_EQ(vx::Utf8Path(Handoff::filePath).parent_path(), folder_->Path()) << c.garment;
        EXPECT_TRUE(Handoff::fileExisted) << c.garment;
    }
}

TEST_F(RenderCommand, AWorkerThatCannotStartLeavesNoFileAndTellsTheUser) {
    StoreFolder(Folder());
    for (vx::WorkerStarter starter : {Handoff::Refuse, Handoff::Throw}) {
        HostSimulator fresh;
        Handoff::host = &fresh;
        fresh.SetGarmentName("Dress");
        const int32_t result = vx::RunRenderCommand(vx::CurrentGarmentName, standin::kGarment, starter);
        EXPECT_NE(result, 0);
        EXPECT_NE(result, 1) << "1 means the user cancelled";
        const auto notices = fresh.Calls("BwApiWndMessageBox");
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].args[0].rfind("Import failed with error: ", 0), 0u) << notices[0].args[0];
        std::error_code ec;
        EXPECT_FALSE(fs::exists(folder_->Path() / L"Dress.fbx", ec));
    }
}

}  // namespace
