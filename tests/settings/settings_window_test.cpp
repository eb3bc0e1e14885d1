// The settings window through the stand-in host, in this process: what the
// plug-in asks of the host, what it sends the page and what it stores.
#include "plugin/module_objects.h"
#include "settings/plugin_settings.h"
#include "settings/settings_window.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using standin::HostCall;
using Args = std::vector<std::string>;

const std::wstring kKey = L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher";
// Named by the renderer's settings file below; it does not exist on disk.
const std::string kDefault = "C:/Vantrix Missing/Tex/VStitcher";
constexpr BwApiWindow kWindow = 7;  // the stand-in's window id unless told otherwise
const std::string kNotice = "Textures directory must be an exisiting directory";

// The settings record is built once per process, at its first use: give it a
// renderer installation before any test runs.
class RendererInstalled : public ::testing::Environment {
public:
    void SetUp() override {
        vxtest::RegistryScope registry;
        vxtest::TempDir bin, resources;
        vxtest::WriteFile(bin.Path() / L"Vantrix.exe", "MZ");
        vxtest::WriteFile(resources.Path() / L"VX9Settings.xml",
                          "<Settings><folders><textures_default>C:\\Vantrix Missing\\Tex</textures_default>"
                          "</folders></Settings>");
        vxtest::Register({HKEY_CURRENT_USER, 9, (bin.Path() / L"Vantrix.exe").wstring(), bin.Wide(),
                          resources.Wide()});
        vx::PluginSettings::Instance();
    }
};
[[maybe_unused]] ::testing::Environment* const kRenderer = ::testing::AddGlobalTestEnvironment(new RendererInstalled);

std::string PointerText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buf;
}

std::optional<std::wstring> Stored(const wchar_t* name) {
    auto value = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, name);
    if (!value) return std::nullopt;
    return value->text;
}

std::string Replace(std::string text, const std::string& token, const std::string& by) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override { vx::TheSettingsWindow.windowId = 0; }

    std::vector<HostCall> Open() {
        const size_t from = host.JournalSize();
        EXPECT_EQ(vx::OpenSettingsWindow(), 0);
        return host.JournalFrom(from);
    }
    std::optional<int32_t> Reply(const std::string& text) { return host.RaiseHtmlEvent(kWindow, 2, text); }
    size_t Closings() const { return host.Calls("BwApiWndHTMLClose").size(); }
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& call : host.Calls("BwApiWndMessageBox")) {
            EXPECT_EQ(call.args.at(1), "0") << "a notice";
            texts.push_back(call.args.at(0));
        }
        return texts;
    }

    vxtest::RegistryScope registry;
    standin::HostSimulator host;
    vxtest::TempDir dir;
};

TEST_F(SettingsWindow, TheDefaultFolderCameFromTheRenderersSettingsFile) {
    EXPECT_EQ(vx::PluginSettings::Instance().GetDefaultTexturesDir(), kDefault);
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(vx::Utf8Path(kDefault), ec));
}

TEST_F(SettingsWindow, OpensThePageAndRegistersBothEvents) {
    for (const BwApiWindow id : {42, -1, 0}) {
        host.SetWindowId(id);
        const auto calls = Open();
        const std::string window = std::to_string(id);
        const std::string self = PointerText(&vx::TheSettingsWindow);
        ASSERT_EQ(calls.size(), 3u) << id;
        EXPECT_EQ(calls[0].function, "BwApiWndHTMLCreateUrl");
        EXPECT_EQ(calls[0].args,
                  (Args{"/settings.html", "Vantrix Settings",
                        R"({"allow_resize": false,"enable_maximize": false,"enable_minimize": false})",
                        "660,80,500,200"}));
        EXPECT_EQ(calls[1].function, "BwApiWndHTMLEventRegister");
        EXPECT_EQ(calls[1].args, (Args{window, "4", self, "0"}));
        EXPECT_EQ(calls[2].function, "BwApiWndHTMLEventRegister");
        EXPECT_EQ(calls[2].args, (Args{window, "2", self, "1"}));
        EXPECT_EQ(vx::TheSettingsWindow.windowId, id);
    }
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(SettingsWindow, NoWindowIdWrittenMeansNoRegistrations) {
    vx::TheSettingsWindow.windowId = 5;
    host.SetWindowId(9, /*written=*/false);
    const auto calls = Open();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "BwApiWndHTMLCreateUrl");
    EXPECT_EQ(vx::TheSettingsWindow.windowId, 5);
    EXPECT_EQ(host.RaiseHtmlEvent(9, 4, ""), std::nullopt);
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(SettingsWindow, PageReadySendsTheCurrentSettings) {
    struct Case {
        const char* what;
        std::wstring avatar, folder;  // stored when not empty
        std::string expected;
    };
    const Case cases[] = {
        {"nothing stored", L"", L"", "false:" + kDefault},
        {"both stored", L"true", L"E:\\Tex", "true:E:\\Tex"},
        {"a folder outside the ANSI code page", L"", L"E:\\\u7eb9\u7406", "false:E:\\\xE7\xBA\xB9\xE7\x90\x86"},
    };
    host.SetWindowId(42);
    Open();
    for (const auto& c : cases) {
        vxtest::RegistryScope fresh;
        if (!c.avatar.empty()) vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar", c.avatar);
        if (!c.folder.empty()) vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", c.folder);
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(42, 4, ""), 0) << c.what;
        const auto calls = host.JournalFrom(from);
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].function, "BwApiWndHTMLMessageSend") << c.what;
        EXPECT_EQ(calls[0].args, (Args{"42", c.expected})) << c.what;
    }
    EXPECT_TRUE(host.WindowOpen(42));
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(SettingsWindow, Replies) {
    struct Case {
        const char* reply;  // {dir} an existing folder, {file} an existing file, {default} the default folder
        int32_t result;
        const char* avatar;  // stored values, or nullptr when nothing is stored
        const char* folder;
    };
    const Case cases[] = {
        {"", 0, nullptr, nullptr},
        {"true:{dir}", 0, "true", "{dir}"},
        {"false:{dir}", 0, "false", "{dir}"},
        {"maybe:{dir}", 0, "maybe", "{dir}"},  // the include-avatar part is the page's business
        {"false:{file}", 1, nullptr, nullptr},
        {"false:{dir}\\missing", 1, nullptr, nullptr},
        {"true:{default}", 0, "true", "{default}"},  // not on disk, yet accepted
        {"true:C:\\Vantrix Missing\\Tex\\VStitcher", 1, nullptr, nullptr},  // the default, but not to the byte
        {"true:", 1, nullptr, nullptr},  // an empty folder is not the (non-empty) default
        {"false", 1, nullptr, nullptr},  // no colon: "false" is the folder too
    };
    vxtest::WriteFile(dir.Path() / L"file.txt", "x");
    std::error_code ec;
    std::filesystem::create_directory(dir.Path() / L"Data", ec);
    const auto expand = [&](std::string text) {
        text = Replace(text, "{dir}", vx::PathToUtf8(dir.Path() / L"Data"));
        text = Replace(text, "{file}", vx::PathToUtf8(dir.Path() / L"file.txt"));
        return Replace(text, "{default}", kDefault);
    };

    for (const auto& c : cases) {
        vxtest::RegistryScope fresh;
        standin::HostSimulator freshHost;
        Open();
        const std::string reply = expand(c.reply);
        EXPECT_EQ(Reply(reply), c.result) << reply;
        const bool accepted = c.result == 0;
        EXPECT_EQ(host.WindowOpen(kWindow), !accepted) << reply;
        EXPECT_EQ(Closings(), accepted ? 1u : 0u) << reply;
        EXPECT_EQ(Notices(), accepted ? std::vector<std::string>{} : std::vector<std::string>{kNotice}) << reply;
        if (c.avatar) {
            EXPECT_EQ(Stored(L"IncludeAvatar"), vx::Utf8ToWide(c.avatar)) << reply;
            EXPECT_EQ(Stored(L"TexturesDir"), vx::Utf8ToWide(expand(c.folder))) << reply;
        } else {
            EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey)) << reply;
        }
        EXPECT_EQ(host.Violations(), 0);
    }
}

TEST_F(SettingsWindow, WithoutAColonTheWholeReplyIsBothParts) {
    // Relative to the current folder, a folder needs no drive and so no colon.
    const std::string name = "B\xC3\xBC" "cher";
    std::error_code ec;
    std::filesystem::create_directory(dir.Path() / vx::Utf8Path(name), ec);
    const auto previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(dir.Path(), ec);
    ASSERT_FALSE(ec);
    Open();
    const auto result = Reply(name);
    std::filesystem::current_path(previous, ec);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(Stored(L"IncludeAvatar"), L"B\u00fccher");
    EXPECT_EQ(Stored(L"TexturesDir"), L"B\u00fccher");
    EXPECT_FALSE(host.WindowOpen(kWindow));
}

TEST_F(SettingsWindow, ACorrectedReplyAfterARefusedOneIsStored) {
    const std::string data = vx::PathToUtf8(dir.Path());
    Open();
    EXPECT_EQ(Reply("true:" + data + "\\nope"), 1);
    EXPECT_TRUE(host.WindowOpen(kWindow));
    EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));

    EXPECT_EQ(Reply("true:" + data), 0);
    EXPECT_EQ(Stored(L"TexturesDir"), dir.Wide());
    EXPECT_EQ(Stored(L"IncludeAvatar"), L"true");
    EXPECT_FALSE(host.WindowOpen(kWindow));
    EXPECT_EQ(Notices(), std::vector<std::string>{kNotice});
    EXPECT_EQ(Closings(), 1u);
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(SettingsWindow, NonAsciiFoldersReachTheRegistryAsUtf16) {
    for (const wchar_t* name : {L"Jos\u00e9", L"\u7eb9\u7406", L"Jos\u00e9 \u7eb9\u7406 \U0001F9F5"}) {
        vxtest::RegistryScope fresh;
        const std::filesystem::path folder = dir.Path() / name;
        std::error_code ec;
        std::filesystem::create_directory(folder, ec);
        Open();
        EXPECT_EQ(Reply("false:" + vx::PathToUtf8(folder)), 0) << vx::WideToUtf8(name);
        EXPECT_EQ(Stored(L"TexturesDir"), folder.wstring()) << vx::WideToUtf8(name);
        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 4, ""), 0);
        EXPECT_EQ(host.Calls("BwApiWndHTMLMessageSend").back().args.at(1), "false:" + vx::PathToUtf8(folder));
    }
    EXPECT_EQ(host.Violations(), 0);
}

}  // namespace
