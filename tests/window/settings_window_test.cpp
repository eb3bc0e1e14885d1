// The settings window through the stand-in host, in this process: what the
// plug-in asks of the host, what it sends the page and what it stores.
#include "window/settings_window.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf8_path.h"
#include "settings/plugin_settings.h"
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"
#include "tests/window/page_answers.h"
#include "window/folder_picker.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using standin::HostCall;
using Args = std::vector<std::string>;

// The window object, living as long as the module's own does.
vx::VStitcherSettings TheSettingsWindow;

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
        vxtest::Register({HKEY_CURRENT_USER, 9, (bin.Path() / L"Vantrix.exe").wstring(), bin.Wide(), resources.Wide()});
        vx::PluginSettings::Instance();
    }
};
[[maybe_unused]] ::testing::Environment* const kRenderer = ::testing::AddGlobalTestEnvironment(new RendererInstalled);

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

// Restores the working folder on every way out of a test.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& to) {
        std::error_code ec;
        previous_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(to, ec);
        EXPECT_FALSE(ec);
    }
    ~CurrentFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

private:
    std::filesystem::path previous_;
};

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        vx::OnHostThread();  // this test's thread plays the host's
        TheSettingsWindow.windowId = 0;
        TheSettingsWindow.windowOpen = false;
    }

    std::vector<HostCall> Open() {
        vx::OnHostThread();  // this test's thread plays the host's
        const size_t from = host.JournalSize();
        EXPECT_EQ(vx::OpenSettingsWindow(TheSettingsWindow), 0);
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
    vx::OnHostThread();  // this test's thread plays the host's
    std::optional<BwApiWindow> previous;
    for (const BwApiWindow id : {42, -1, 0}) {
        SCOPED_TRACE(id);
        host.SetWindowId(id);
        auto calls = Open();
        const std::string window = std::to_string(id);
        const std::string self = standin::PointerText(&TheSettingsWindow.callback);
        // Each window but the first finds the one before it still open and closes it first.
        if (previous) {
            EXPECT_FALSE(calls.empty());
            if (calls.empty()) continue;
            EXPECT_EQ(calls[0].function, "BwApiWndHTMLClose");
            EXPECT_EQ(calls[0].args, Args{std::to_string(*previous)});
            EXPECT_FALSE(host.WindowOpen(*previous));
            calls.erase(calls.begin());
        }
        previous = id;
        EXPECT_EQ(calls.size(), 3u);
        if (calls.size() != 3u) continue;
        EXPECT_EQ(calls[0].function, "BwApiWndHTMLCreateUrl");
        EXPECT_EQ(calls[0].args, (Args{"/settings.html", "Vantrix Settings",
                                       R"({"allow_resize": false,"enable_maximize": false,"enable_minimize": false})",
                                       "660,80,500,200"}));
        EXPECT_EQ(calls[1].function, "BwApiWndHTMLEventRegister");
        EXPECT_EQ(calls[1].args, (Args{window, "4", self, "0"}));
        EXPECT_EQ(calls[2].function, "BwApiWndHTMLEventRegister");
        EXPECT_EQ(calls[2].args, (Args{window, "2", self, "1"}));
        EXPECT_EQ(TheSettingsWindow.windowId, id);
    }
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(SettingsWindow, NoWindowIdWrittenMeansNoRegistrations) {
    vx::OnHostThread();  // this test's thread plays the host's
    TheSettingsWindow.windowId = 5;
    host.SetWindowId(9, /*written=*/false);
    const auto calls = Open();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "BwApiWndHTMLCreateUrl");
    EXPECT_EQ(TheSettingsWindow.windowId, 5);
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
        SCOPED_TRACE(c.what);
        const size_t from = host.JournalSize();
        EXPECT_EQ(host.RaiseHtmlEvent(42, 4, ""), 0);
        const auto calls = host.JournalFrom(from);
        EXPECT_EQ(calls.size(), 1u);
        if (calls.size() != 1u) continue;
        EXPECT_EQ(calls[0].function, "BwApiWndHTMLMessageSend");
        EXPECT_EQ(calls[0].args, (Args{"42", c.expected}));
    }
    EXPECT_TRUE(host.WindowOpen(42));
    EXPECT_EQ(host.Violations(), 0);
}

TEST_F(SettingsWindow, OnlyAnExistingAbsoluteFolderOrTheDefaultIsStoredAndClosesTheWindow) {
    vx::OnHostThread();  // this test's thread plays the host's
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
        // The include-avatar part goes into the export request as JSON: exactly true or false.
        {"maybe:{dir}", 1, nullptr, nullptr},
        {"TRUE:{dir}", 1, nullptr, nullptr},
        {"False:{dir}", 1, nullptr, nullptr},
        {"\xEF\xBB\xBFtrue:{dir}", 1, nullptr, nullptr},  // after a byte-order mark
        {" true:{dir}", 1, nullptr, nullptr},
        {"1:{dir}", 1, nullptr, nullptr},
        {":{dir}", 1, nullptr, nullptr},
        // Existing as Windows reads them, but not as written: the export path would differ.
        {"true:{dir} ", 1, nullptr, nullptr},
        {"true:{dir}.", 1, nullptr, nullptr},
        {"true:{dir}\\..\\Data.", 1, nullptr, nullptr},
        // Namespaces and devices.
        {"true:\\\\?\\{dir}", 1, nullptr, nullptr},
        {"true:\\\\.\\{dir}", 1, nullptr, nullptr},
        {"true:\\\\.\\{drive}\\", 1, nullptr, nullptr},
        {"true:{dir}\\NUL", 1, nullptr, nullptr},
        {"false:{file}", 1, nullptr, nullptr},
        {"false:{dir}\\missing", 1, nullptr, nullptr},
        {"true:{default}", 0, "true", "{default}"},                         // not on disk, yet accepted
        {"true:C:\\Vantrix Missing\\Tex\\VStitcher", 1, nullptr, nullptr},  // the default, but not to the byte
        {"true:{default}/Old", 1, nullptr, nullptr},  // begins with the default, but is another folder
        {"true:", 1, nullptr, nullptr},               // an empty folder is not the (non-empty) default
        {"false:", 1, nullptr, nullptr},
        {"false", 1, nullptr, nullptr},  // no colon: "false" is the folder too
        // Existing folders, but named relative to the current folder or drive.
        {"true:Data", 1, nullptr, nullptr},
        {"true:.", 1, nullptr, nullptr},
        {"true:{drive}", 1, nullptr, nullptr},
        {"true:{drive}Data", 1, nullptr, nullptr},
        {"true:{rooted}", 1, nullptr, nullptr},  // {dir} without its drive: \users\...
        {"true:{dir}/", 0, "true", "{dir}/"},
        {"true:{slashed}", 0, "true", "{slashed}"},  // C:/users/...
    };
    vxtest::WriteFile(dir.Path() / L"file.txt", "x");
    std::error_code ec;
    std::filesystem::create_directory(dir.Path() / L"Data", ec);
    const std::string data = vx::PathToUtf8(dir.Path() / L"Data");
    ASSERT_EQ(data.substr(1, 2), ":\\");
    std::string slashed = data;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const CurrentFolder here(dir.Path());
    const auto expand = [&](std::string text) {
        text = Replace(text, "{slashed}", slashed);
        text = Replace(text, "{rooted}", data.substr(2));
        text = Replace(text, "{drive}", data.substr(0, 2));
        text = Replace(text, "{dir}", data);
        text = Replace(text, "{file}", vx::PathToUtf8(dir.Path() / L"file.txt"));
        return Replace(text, "{default}", kDefault);
    };

    for (const auto& c : cases) {
        vxtest::RegistryScope fresh;
        host.Reset();
        TheSettingsWindow.windowOpen = false;  // a fresh host has no window open
        Open();
        const std::string reply = expand(c.reply);
        EXPECT_EQ(Reply(reply), c.result) << reply;
        const bool accepted = c.result == 0;
        EXPECT_EQ(host.WindowOpen(kWindow), !accepted) << reply;
        EXPECT_EQ(Closings(), accepted ? 1u : 0u) << reply;
        EXPECT_EQ(Notices(), accepted ? std::vector<std::string>{} : std::vector<std::string>{kNotice}) << reply;
        // A refused page hears the settings again, which lets it offer Save once more.
        const auto sent = host.Calls("BwApiWndHTMLMessageSend");
        EXPECT_EQ(sent.size(), accepted ? 0u : 1u) << reply;
        if (!accepted && !sent.empty()) {
            EXPECT_EQ(sent[0].args, (Args{"7", "false:" + kDefault})) << reply;
        }
        if (c.avatar) {
            EXPECT_EQ(Stored(L"IncludeAvatar"), vx::Utf8ToWide(c.avatar)) << reply;
            EXPECT_EQ(Stored(L"TexturesDir"), vx::Utf8ToWide(expand(c.folder))) << reply;
        } else {
            EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey)) << reply;
        }
        EXPECT_EQ(host.Violations(), 0);
    }
}

TEST_F(SettingsWindow, ASaveTheRegistryRefusesIsReportedAndTheWindowStaysOpen) {
    vx::OnHostThread();  // this test's thread plays the host's
    // Below a volatile key no lasting key can be made, so the settings key cannot be created.
    for (const wchar_t* parent : {L"SOFTWARE\\Orvane\\Vantrix 9", L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins"}) {
        SCOPED_TRACE(vx::WideToUtf8(parent));
        vxtest::RegistryScope fresh;
        host.Reset();
        TheSettingsWindow.windowOpen = false;  // a fresh host has no window open
        {
            vx::UniqueHKey key;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, parent, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr,
                                        key.put(), nullptr),
                      ERROR_SUCCESS);
        }
        Open();
        const std::string reply = "true:" + dir.Utf8();
        EXPECT_EQ(Reply(reply), 1);
        EXPECT_EQ(Notices(), std::vector<std::string>{"The settings could not be saved"});
        EXPECT_TRUE(host.WindowOpen(kWindow));
        EXPECT_EQ(Closings(), 0u);
        // As after a refused folder, the page hears the settings again and may Save once more.
        const auto sent = host.Calls("BwApiWndHTMLMessageSend");
        EXPECT_EQ(sent.size(), 1u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].args, (Args{"7", "false:" + kDefault}));
        }
        EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));

        // Once the registry takes it, the same Save is stored and closes the window.
        ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane"), ERROR_SUCCESS);
        EXPECT_EQ(Reply(reply), 0);
        EXPECT_EQ(Stored(L"IncludeAvatar"), L"true");
        EXPECT_EQ(Stored(L"TexturesDir"), dir.Wide());
        EXPECT_FALSE(host.WindowOpen(kWindow));
        EXPECT_EQ(Notices().size(), 1u);
        EXPECT_EQ(host.Violations(), 0);
    }
}

// The plug-in as the host loads it, in a process of the host's: no renderer is
// installed, so the record it builds has no default folder.
TEST_F(SettingsWindow, WithoutADefaultFolderAnEmptyFolderIsStoredAsNoFolder) {
    struct Case {
        const char* reply;  // {dir} an existing folder
        int32_t result;
        const char* avatar;  // stored values, or nullptr when nothing is stored
        const char* folder;
    };
    const Case cases[] = {
        {"true:", 0, "true", ""},
        {"false:", 0, "false", ""},
        {"true:{dir}", 0, "true", "{dir}"},
        // Still refused: existing folders named relative to the current one, and a blank.
        {"true:Data", 1, nullptr, nullptr},
        {"true:.", 1, nullptr, nullptr},
        {"true: ", 1, nullptr, nullptr},
        {"false", 1, nullptr, nullptr},  // no colon: "false" is the folder too
    };
    std::error_code ec;
    std::filesystem::create_directory(dir.Path() / L"Data", ec);
    const std::string data = vx::PathToUtf8(dir.Path() / L"Data");
    const CurrentFolder here(dir.Path());
    const std::wstring plugin = (vxtest::BinDir() / L"VantrixPlugin.dll").wstring();
    for (const auto& c : cases) {
        const std::string reply = Replace(c.reply, "{dir}", data);
        SCOPED_TRACE(reply);
        vxtest::RegistryScope fresh;
        host.Reset();
        ASSERT_TRUE(host.Load(plugin));
        ASSERT_EQ(host.Init(), 1);
        ASSERT_EQ(host.SelectMenu(1), 0);
        ASSERT_EQ(host.RaiseHtmlEvent(kWindow, 4, ""), 0);
        ASSERT_EQ(host.Calls("BwApiWndHTMLMessageSend").back().args.at(1), "false:") << "no default folder";

        EXPECT_EQ(host.RaiseHtmlEvent(kWindow, 2, reply), c.result);
        const bool accepted = c.result == 0;
        EXPECT_EQ(host.WindowOpen(kWindow), !accepted);
        EXPECT_EQ(Notices(), accepted ? std::vector<std::string>{} : std::vector<std::string>{kNotice});
        if (c.avatar) {
            EXPECT_EQ(Stored(L"IncludeAvatar"), vx::Utf8ToWide(c.avatar));
            EXPECT_EQ(Stored(L"TexturesDir"), vx::Utf8ToWide(Replace(c.folder, "{dir}", data)));
            // The next window shows what was stored.
            ASSERT_EQ(host.SelectMenu(1), 0);
            ASSERT_EQ(host.RaiseHtmlEvent(kWindow, 4, ""), 0);
            EXPECT_EQ(host.Calls("BwApiWndHTMLMessageSend").back().args.at(1), reply);
        } else {
            EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));
        }
        EXPECT_EQ(host.Violations(), 0);
    }
}

TEST_F(SettingsWindow, WithoutAColonTheWholeReplyIsAFolderRelativeToTheCurrentOneAndRefused) {
    // Relative to the current folder, a folder needs no drive and so no colon;
    // but the host's current folder at export time is anyone's guess.
    const std::string name =
        "B\xC3\xBC"
        "cher";
    std::error_code ec;
    std::filesystem::create_directory(dir.Path() / vx::Utf8Path(name), ec);
    const CurrentFolder here(dir.Path());
    ASSERT_TRUE(std::filesystem::is_directory(vx::Utf8Path(name), ec));
    Open();
    EXPECT_EQ(Reply(name), 1);
    EXPECT_EQ(Notices(), std::vector<std::string>{kNotice});
    EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));
    EXPECT_TRUE(host.WindowOpen(kWindow));
}

// A page message that is not text reaches the plug-in as no data: it is no
// Cancel (an empty text), so the window stays as it was.
TEST_F(SettingsWindow, AMessageWithoutDataChangesNothing) {
    Open();
    EXPECT_EQ(host.RaiseHtmlEventWithoutData(kWindow, 2), 0);
    EXPECT_TRUE(host.WindowOpen(kWindow));
    EXPECT_EQ(Closings(), 0u);
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    EXPECT_TRUE(host.Calls("BwApiWndHTMLMessageSend").empty());
    EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));

    // The window still takes the page's Cancel afterwards.
    EXPECT_EQ(Reply(""), 0);
    EXPECT_FALSE(host.WindowOpen(kWindow));
    EXPECT_EQ(host.Violations(), 0);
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

// The folder picker behind its seam: what it was asked, on which thread and
// apartment, and what it answers. Until `release` is set it stays up, so that
// a test can act as the designer and the host would meanwhile.
struct PickerSpy {
    struct Shown {
        std::wstring start;
        DWORD thread = 0;
        APTTYPE apartment = APTTYPE_CURRENT;
    };
    std::vector<Shown> shown;
    vx::FolderPick answer;
    bool throws = false;       // the dialog throws instead of answering
    HANDLE up = nullptr;       // set once the picker is shown
    HANDLE release = nullptr;  // the picker closes once this is set
};
PickerSpy* TheSpy = nullptr;

vx::FolderPick Chosen(const std::wstring& folder) { return {vx::PickOutcome::Chosen, folder}; }
const vx::FolderPick kNoneChosen{vx::PickOutcome::NoneChosen, {}};
const vx::FolderPick kNotShown{vx::PickOutcome::NotShown, {}};

vx::FolderPick SpyDialog(HWND, const std::wstring& start) {
    PickerSpy::Shown seen{start, ::GetCurrentThreadId(), APTTYPE_CURRENT};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(::CoGetApartmentType(&seen.apartment, &qualifier))) seen.apartment = APTTYPE_CURRENT;
    TheSpy->shown.push_back(seen);
    ::SetEvent(TheSpy->up);
    ::WaitForSingleObject(TheSpy->release, 20'000);
    if (TheSpy->throws) throw std::runtime_error("no dialog");
    return TheSpy->answer;
}

class Browse : public SettingsWindow {
protected:
    void SetUp() override {
        SettingsWindow::SetUp();
        TheSpy = &spy;
        spy.up = up.get();
        spy.release = release.get();
        ::SetEvent(release.get());  // the picker answers at once unless a test holds it
        previous = vx::SetFolderDialog(&SpyDialog);
        TheSettingsWindow.deferredCall = &answers.callback;
        answers.window = &TheSettingsWindow;
        std::error_code ec;
        std::filesystem::create_directory(dir.Path() / L"Data", ec);
        data = vx::PathToUtf8(dir.Path() / L"Data");
    }
    void TearDown() override {
        ::SetEvent(release.get());
        EXPECT_TRUE(host.RunUntil([] { return !TheSettingsWindow.turns[0]; }, std::chrono::seconds(20)));
        host.DeliverDeferred(0);
        vx::SetFolderDialog(previous);
        TheSettingsWindow.deferredCall = nullptr;
        TheSpy = nullptr;
        EXPECT_EQ(answers.others, std::vector<std::string>{});
    }
    // The page's messages, as "window text".
    std::vector<std::string> Sent() const {
        std::vector<std::string> texts;
        for (const auto& call : host.Calls("BwApiWndHTMLMessageSend"))
            texts.push_back(call.args.at(0) + " " + call.args.at(1));
        return texts;
    }
    // As the host's loop would: takes the picker's answer once it has closed.
    void DeliverThePick() { EXPECT_EQ(host.DeliverDeferred(20'000), 1) << "the picker's answer"; }

    PickerSpy spy;
    vx::UniqueHandleKernel up{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    vx::UniqueHandleKernel release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    vxtest::PageAnswers answers;
    vx::FolderDialog previous = nullptr;
    std::string data;
};

TEST_F(Browse, StartsInTheFieldsFolderAndAnswersWithTheChosenOne) {
    vx::OnHostThread();  // this test's thread plays the host's
    struct Case {
        const char* field;     // {dir} an existing folder
        const wchar_t* start;  // {dir} that folder, as the picker is given it
        vx::FolderPick pick;
        std::string answer;
    };
    const vx::FolderPick picked = Chosen(L"E:\\Picked \u7eb9\u7406");
    const Case cases[] = {
        {"{dir}", L"{dir}", picked, "browse:|E:\\Picked \xE7\xBA\xB9\xE7\x90\x86"},
        {"{slashed}", L"{dir}", picked, "browse:|E:\\Picked \xE7\xBA\xB9\xE7\x90\x86"},
        {"{dir}", L"{dir}", kNoneChosen, "browse:|"},  // Cancel in the picker
        {"{dir}", L"{dir}", kNotShown, "browse:||"},   // no picker came up: not "nothing chosen"
        {"{dir}\\missing", L"", picked, "browse:|E:\\Picked \xE7\xBA\xB9\xE7\x90\x86"},
        {"Data", L"", kNoneChosen, "browse:|"},  // exists, but only relative to the current folder
        {"", L"", kNoneChosen, "browse:|"},
        {"true:{dir}", L"", kNoneChosen, "browse:|"},
    };
    std::string slashed = data;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const CurrentFolder here(dir.Path());
    for (const auto& c : cases) {
        host.Reset();
        TheSettingsWindow.windowOpen = false;  // a fresh host has no window open
        spy.shown.clear();
        spy.answer = c.pick;
        Open();
        const std::string field = Replace(Replace(c.field, "{slashed}", slashed), "{dir}", data);
        SCOPED_TRACE(field);
        EXPECT_EQ(Reply("browse:|" + field), 0);
        DeliverThePick();
        EXPECT_EQ(spy.shown.size(), 1u);
        if (spy.shown.size() == 1u) {
            EXPECT_EQ(spy.shown[0].start, std::wstring(c.start) == L"{dir}" ? vx::Utf8ToWide(data) : c.start);
        }
        EXPECT_EQ(Sent(), std::vector<std::string>{"7 " + c.answer});
        // Browsing is no reply: nothing stored, no notice, the window stays.
        EXPECT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));
        EXPECT_EQ(Notices(), std::vector<std::string>{});
        EXPECT_TRUE(host.WindowOpen(kWindow));
        EXPECT_EQ(host.Violations(), 0);
    }
}

// A picker that never came up is said as such, whatever kept it away, and
// the next Browse… shows one again.
TEST_F(Browse, APickerThatCannotBeShownIsSaidAndTheNextBrowseAsksAgain) {
    vx::OnHostThread();  // this test's thread plays the host's
    struct Case {
        const char* what;
        vx::FolderPick pick;
        bool throws;
        bool deferredCall;  // without it, nothing is handed off and the answer is given at once
    };
    const Case cases[] = {
        {"the dialog could not be shown", kNotShown, false, true},
        {"the dialog throws", Chosen(L"E:\\Never"), true, true},
        {"no deferred-call object", Chosen(L"E:\\Never"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.Reset();
        TheSettingsWindow.windowOpen = false;  // a fresh host has no window open
        Open();
        spy.shown.clear();
        spy.answer = c.pick;
        spy.throws = c.throws;
        TheSettingsWindow.deferredCall = c.deferredCall ? &answers.callback : nullptr;
        EXPECT_EQ(Reply("browse:|" + data), 0);
        if (c.deferredCall) DeliverThePick();
        EXPECT_EQ(spy.shown.size(), c.deferredCall ? 1u : 0u);
        EXPECT_EQ(Sent(), std::vector<std::string>{"7 browse:||"});

        spy.shown.clear();
        spy.answer = Chosen(L"E:\\Picked");
        spy.throws = false;
        TheSettingsWindow.deferredCall = &answers.callback;
        EXPECT_EQ(Reply("browse:|" + data), 0);
        DeliverThePick();
        EXPECT_EQ(spy.shown.size(), 1u);
        EXPECT_EQ(Sent(), (std::vector<std::string>{"7 browse:||", "7 browse:|E:\\Picked"}));
        EXPECT_EQ(host.Violations(), 0);
    }
}

// A thread in the multi-threaded apartment cannot enter the one the picker
// needs: no picker is shown there, and none is said to have been.
TEST_F(Browse, NoPickerIsShownOnAThreadInTheMultiThreadedApartment) {
    spy.answer = Chosen(L"E:\\Picked");
    struct Case {
        const char* what;
        std::optional<DWORD> init;  // how this thread is initialised, if at all
        vx::PickOutcome outcome;
    };
    const Case cases[] = {
        {"multi-threaded", COINIT_MULTITHREADED, vx::PickOutcome::NotShown},
        {"single-threaded", COINIT_APARTMENTTHREADED, vx::PickOutcome::Chosen},
        {"not initialised", std::nullopt, vx::PickOutcome::Chosen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spy.shown.clear();
        if (c.init) {
            ASSERT_EQ(::CoInitializeEx(nullptr, *c.init), S_OK);
        }
        const vx::FolderPick pick = vx::PickFolder(nullptr, L"");
        if (c.init) ::CoUninitialize();
        EXPECT_EQ(pick.outcome, c.outcome);
        EXPECT_EQ(spy.shown.size(), c.outcome == vx::PickOutcome::Chosen ? 1u : 0u);
    }
}

// Whatever the host's thread is, the picker has a thread of its own, in the
// single-threaded apartment it needs, and the host's thread is left as it was.
TEST_F(Browse, ThePickerRunsOnAThreadOfItsOwnWhateverTheHostsApartment) {
    vx::OnHostThread();  // this test's thread plays the host's
    struct Case {
        const char* what;
        std::optional<DWORD> init;  // how the host's thread was initialised, if at all
    };
    const Case cases[] = {
        {"not initialised", std::nullopt},
        {"single-threaded", COINIT_APARTMENTTHREADED},
        {"multi-threaded", COINIT_MULTITHREADED},
    };
    const auto apartment = []() -> std::optional<APTTYPE> {
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        if (FAILED(::CoGetApartmentType(&type, &qualifier))) return std::nullopt;
        return type;
    };
    spy.answer = Chosen(L"E:\\Picked");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.Reset();
        TheSettingsWindow.windowOpen = false;  // a fresh host has no window open
        spy.shown.clear();
        if (c.init) {
            const HRESULT initialised = ::CoInitializeEx(nullptr, *c.init);
            EXPECT_EQ(initialised, S_OK);
            if (initialised != S_OK) {
                if (SUCCEEDED(initialised)) ::CoUninitialize();
                continue;
            }
        }
        const auto before = apartment();
        Open();
        EXPECT_EQ(Reply("browse:|" + data), 0);
        DeliverThePick();
        EXPECT_EQ(apartment(), before) << "the host's thread is left as it was";
        if (c.init) ::CoUninitialize();
        EXPECT_EQ(apartment(), std::nullopt);

        EXPECT_EQ(spy.shown.size(), 1u);
        if (spy.shown.size() == 1u) {
            // The first single-threaded apartment of a process is its main one.
            EXPECT_TRUE(spy.shown[0].apartment == APTTYPE_STA || spy.shown[0].apartment == APTTYPE_MAINSTA)
                << spy.shown[0].apartment;
            EXPECT_NE(spy.shown[0].thread, ::GetCurrentThreadId());
        }
        EXPECT_EQ(Sent(), std::vector<std::string>{"7 browse:|E:\\Picked"});
        const auto requests = host.Calls("BwApiUpdateSessionFunctionRequest_v2");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(requests[0].onMainThread);
        EXPECT_EQ(host.Violations(), 0);
    }
}

// The host's thread is back in the host's hands while the picker is up: what
// the page and the host do meanwhile, and where the pick goes once it closes.
TEST_F(Browse, WhatThePageDoesWhileThePickerIsUp) {
    vx::OnHostThread();  // this test's thread plays the host's
    struct Case {
        const char* what;
        bool reopen;  // Settings chosen again while the picker is up: window 8 replaces window 7
        std::optional<std::string> meanwhile;  // then a reply from the window open at that time
        std::vector<std::string> sent;         // the page's messages in order, as "window text"
        std::vector<BwApiWindow> open;         // the windows open at the end
    };
    const std::string picked = "browse:|E:\\Picked";
    const Case cases[] = {
        {"asks again: answered at once with nothing, then with the pick",
         false,
         "browse:|",
         {"7 browse:|", "7 " + picked},
         {7}},
        {"cancels: the answer has no window to go to", false, "", {}, {}},
        {"saves: stored, and no answer follows", false, "true:{dir}", {}, {}},
        {"saves a refused folder: the answer still comes",
         false,
         "true:nowhere",
         {"7 false:" + kDefault, "7 " + picked},
         {7}},
        // The page takes a chosen folder whenever it comes, so the pick is not lost.
        {"is replaced: the new window gets the pick", true, std::nullopt, {"8 " + picked}, {8}},
        {"is replaced, and the new window asks: answered at once with nothing, then with the pick",
         true,
         "browse:|",
         {"8 browse:|", "8 " + picked},
         {8}},
        {"is replaced, and the new window is cancelled: the pick has no window to go to", true, "", {}, {}},
    };
    spy.answer = Chosen(L"E:\\Picked");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::RegistryScope fresh;
        host.Reset();
        TheSettingsWindow.windowOpen = false;  // a fresh host has no window open
        spy.shown.clear();
        ::ResetEvent(release.get());
        Open();
        EXPECT_EQ(Reply("browse:|" + data), 0);
        ASSERT_EQ(::WaitForSingleObject(up.get(), 20'000), WAIT_OBJECT_0) << "no picker came up";
        BwApiWindow window = kWindow;
        if (c.reopen) {
            window = 8;
            host.SetWindowId(window);
            Open();
        }
        if (c.meanwhile) {
            EXPECT_TRUE(host.RaiseHtmlEvent(window, 2, Replace(*c.meanwhile, "{dir}", data)).has_value());
        }
        ::SetEvent(release.get());
        DeliverThePick();
        EXPECT_EQ(spy.shown.size(), 1u) << "one picker at a time";
        EXPECT_EQ(Sent(), c.sent);
        for (const BwApiWindow w : {7, 8}) {
            const bool open = std::find(c.open.begin(), c.open.end(), w) != c.open.end();
            EXPECT_EQ(host.WindowOpen(w), open) << w;
        }
        EXPECT_EQ(host.Violations(), 0);
    }
}

TEST_F(SettingsWindow, ASecondWindowClosesTheFirstAndAloneGetsTheReplies) {
    host.SetWindowId(7);
    Open();
    EXPECT_EQ(Reply("true:nowhere"), 1);  // refused: the first window stays open
    ASSERT_TRUE(host.WindowOpen(7));

    host.SetWindowId(8);
    const auto calls = Open();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "BwApiWndHTMLClose");
    EXPECT_EQ(calls[0].args, Args{"7"});
    EXPECT_EQ(calls[1].function, "BwApiWndHTMLCreateUrl");
    EXPECT_FALSE(host.WindowOpen(7));

    EXPECT_EQ(host.RaiseHtmlEvent(8, 2, "false:" + vx::PathToUtf8(dir.Path())), 0);
    EXPECT_FALSE(host.WindowOpen(8));
    EXPECT_EQ(Stored(L"TexturesDir"), dir.Wide());

    // Closed by the plug-in already: the next window has nothing to close.
    host.SetWindowId(9);
    const auto third = Open();
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(third[0].function, "BwApiWndHTMLCreateUrl");
    EXPECT_EQ(host.Calls("BwApiWndHTMLClose").size(), 2u);
    EXPECT_EQ(host.Violations(), 0);
}

}  // namespace
