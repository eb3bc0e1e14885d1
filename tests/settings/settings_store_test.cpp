// The two user settings in the real registry of the test prefix.
#include "base/guard.h"
#include "base/registry.h"
#include "base/unique_handle.h"
#include "settings/plugin_settings.h"
#include "settings/settings_key_names.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

const std::wstring kKey = L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher";
const std::string kDefault = "D:/Assets/Tex/VStitcher";

// The text as REG_SZ with no terminator after it.
void SetUnterminatedValue(const wchar_t* name, const std::wstring& text) {
    // A NUL right after the bytes would be stored with them, as if counted.
    const std::wstring stored = text + L'!';
    vx::UniqueHKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.data()),
                               static_cast<DWORD>(text.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

class SettingsStore : public ::testing::Test {
protected:
    // Each getter, and the render's read of both at once, gives these.
    void ExpectRead(const std::string& avatar, const std::string& folder, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(settings.GetIncludeAvatar(), avatar);
        EXPECT_EQ(settings.GetTexturesDir(), folder);
        const vx::RenderSettings both = settings.GetRenderSettings();
        EXPECT_EQ(both.includeAvatar, avatar);
        EXPECT_EQ(both.texturesDir, folder);
    }

    vxtest::RegistryScope registry;
    vx::PluginSettings settings{kDefault};
};

TEST_F(SettingsStore, FixedFieldsNameTheCurrentUsersKey) {
    EXPECT_EQ(vx::SettingsKeyPath(), L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher");
    EXPECT_EQ(std::wstring(vx::kIncludeAvatarValue), L"IncludeAvatar");
    EXPECT_EQ(std::wstring(vx::kTexturesDirValue), L"TexturesDir");
    EXPECT_EQ(settings.GetDefaultTexturesDir(), kDefault);
}

TEST_F(SettingsStore, AbsentOrUnusableValuesGiveTheDefaults) {
    struct Case {
        const char* what;
        std::wstring data;
        DWORD type;
        bool terminated = true;
    };
    // The read holds 4096 bytes, a terminator included.
    const Case cases[] = {
        {"empty", L"", REG_SZ},
        // Expanded, this would pass for REG_SZ: only REG_SZ is read, and nothing is expanded.
        {"expandable", L"C:\\Textures", REG_EXPAND_SZ},
        {"multi-string", L"C:\\Textures", REG_MULTI_SZ},
        {"2048 units, no room for the terminator", std::wstring(2048, L'x'), REG_SZ},
        {"2049 units", std::wstring(2049, L'x'), REG_SZ},
        {"2048 units stored without a terminator, no room for one", std::wstring(2048, L'x'), REG_SZ, false},
    };

    ExpectRead("false", kDefault, "no key at all");
    for (const auto& c : cases) {
        for (const wchar_t* name : {L"IncludeAvatar", L"TexturesDir"}) {
            if (c.terminated)
                vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, name, c.data, c.type);
            else
                SetUnterminatedValue(name, c.data);
        }
        ExpectRead("false", kDefault, c.what);
    }
}

TEST_F(SettingsStore, StoredValuesAreReadAfreshEveryTime) {
    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar", L"true");
    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", std::wstring(2047, L'y'));
    ExpectRead("true", std::string(2047, 'y'), "the longest value that fits");
    SetUnterminatedValue(L"TexturesDir", std::wstring(2047, L'z'));
    ExpectRead("true", std::string(2047, 'z'), "the same without its terminator");

    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", L"E:\\Elsewhere");
    ExpectRead("true", "E:\\Elsewhere", "read afresh");
}

TEST_F(SettingsStore, SaveCreatesTheKeyAndWritesExactStrings) {
    ASSERT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));
    EXPECT_TRUE(settings.SaveSettings("true", "C:\\Data"));

    auto avatar = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar");
    auto folder = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir");
    ASSERT_TRUE(avatar && folder);
    EXPECT_EQ(avatar->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(avatar->text, L"true");
    EXPECT_EQ(avatar->bytes, 10u) << "four units and the terminator, two bytes each";
    EXPECT_EQ(folder->text, L"C:\\Data");
    EXPECT_EQ(folder->bytes, 16u);
    EXPECT_EQ(settings.GetIncludeAvatar(), "true");
    EXPECT_EQ(settings.GetTexturesDir(), "C:\\Data");

    // No folder: the terminator alone. The registry adds one left out of a
    // text's count, but not to a text of no units.
    EXPECT_TRUE(settings.SaveSettings("true", ""));
    folder = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->text, L"");
    EXPECT_EQ(folder->bytes, 2u);
}

TEST_F(SettingsStore, NonAsciiFoldersRoundTripAsUtf8) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"C:\\Users\\Jos\xC3\xA9\\Textures", L"C:\\Users\\Jos\u00E9\\Textures"},
        // Outside cp1252: an ANSI round trip would lose these for good.
        {"C:\\Users\\\xC5\x81ukasz\\\xE7\xBA\xB9\xE7\x90\x86", L"C:\\Users\\\u0141ukasz\\\u7EB9\u7406"},
        {"D:\\\xF0\x9F\x91\x97", L"D:\\\U0001F457"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_TRUE(settings.SaveSettings("false", c.utf8));
        auto stored = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir");
        EXPECT_TRUE(stored);
        if (!stored) continue;
        EXPECT_EQ(stored->text, c.wide);
        EXPECT_EQ(stored->bytes, (c.wide.size() + 1) * 2);
        EXPECT_EQ(settings.GetTexturesDir(), c.utf8);
    }
}

// A value in one hive: absent, or stored with a type.
struct Stored {
    std::optional<std::wstring> text;
    DWORD type = REG_SZ;
};

void Store(HKEY hive, const wchar_t* name, const Stored& stored) {
    if (stored.text) vxtest::SetRegValue(hive, kKey, name, *stored.text, stored.type);
}

TEST_F(SettingsStore, AMachinePresetStandsInForAValueTheUserHasNot) {
    using Source = vx::SettingSource;
    struct Case {
        const char* what;
        Stored user, machine;
        const char* avatar;  // what the include-avatar setting reads, with these in both values
        const char* folder;  // the textures folder's, with the same texts in the folder values
        Source source;
    };
    const std::wstring tooLong(2049, L'x');
    const Case cases[] = {
        {"neither", {}, {}, "false", kDefault.c_str(), Source::Default},
        {"the machine's alone", {}, {L"true"}, "true", "true", Source::Machine},
        {"both: the user's wins", {L"false"}, {L"true"}, "false", "false", Source::User},
        {"the user's alone", {L"true"}, {}, "true", "true", Source::User},
        {"the user's empty counts as unset", {L""}, {L"true"}, "true", "true", Source::Machine},
        {"the user's of another type counts as unset",
         {L"false", REG_EXPAND_SZ},
         {L"true"},
         "true",
         "true",
         Source::Machine},
        {"the user's too long counts as unset", {tooLong}, {L"true"}, "true", "true", Source::Machine},
        // The machine's gets the same checks as the user's.
        {"the machine's empty", {}, {L""}, "false", kDefault.c_str(), Source::Default},
        {"the machine's of another type", {}, {L"true", REG_EXPAND_SZ}, "false", kDefault.c_str(), Source::Default},
        {"the machine's multi-string", {}, {L"true", REG_MULTI_SZ}, "false", kDefault.c_str(), Source::Default},
        {"the machine's too long", {}, {tooLong}, "false", kDefault.c_str(), Source::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::RegistryScope fresh;
        for (const wchar_t* name : {L"IncludeAvatar", L"TexturesDir"}) {
            Store(HKEY_CURRENT_USER, name, c.user);
            Store(HKEY_LOCAL_MACHINE, name, c.machine);
        }
        // A folder value holds the same text as the avatar's, so each case tells both.
        ExpectRead(c.avatar, c.folder, "both hives");
        const vx::RenderSettings both = settings.GetRenderSettings();
        EXPECT_EQ(both.includeAvatarSource, c.source);
        EXPECT_EQ(both.texturesDirSource, c.source);
    }
}

TEST_F(SettingsStore, EachSettingFallsBackOnItsOwn) {
    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar", L"true");
    vxtest::SetRegValue(HKEY_LOCAL_MACHINE, kKey, L"IncludeAvatar", L"false");
    vxtest::SetRegValue(HKEY_LOCAL_MACHINE, kKey, L"TexturesDir", L"\\\\server\\textures");
    ExpectRead("true", "\\\\server\\textures", "the user's avatar, the machine's folder");
    const vx::RenderSettings both = settings.GetRenderSettings();
    EXPECT_EQ(both.includeAvatarSource, vx::SettingSource::User);
    EXPECT_EQ(both.texturesDirSource, vx::SettingSource::Machine);
}

TEST_F(SettingsStore, ASaveWritesOnlyTheUsersValues) {
    vxtest::SetRegValue(HKEY_LOCAL_MACHINE, kKey, L"IncludeAvatar", L"false");
    vxtest::SetRegValue(HKEY_LOCAL_MACHINE, kKey, L"TexturesDir", L"E:\\Preset");
    ExpectRead("false", "E:\\Preset", "the presets before a save");

    ASSERT_TRUE(settings.SaveSettings("true", "C:\\Data"));
    for (const auto& [name, preset] :
         {std::pair{L"IncludeAvatar", L"false"}, std::pair{L"TexturesDir", L"E:\\Preset"}}) {
        const auto machine = vxtest::GetRegValue(HKEY_LOCAL_MACHINE, kKey, name);
        ASSERT_TRUE(machine);
        EXPECT_EQ(machine->text, preset);
        EXPECT_EQ(machine->type, static_cast<DWORD>(REG_SZ));
    }
    EXPECT_EQ(vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir")->text, L"C:\\Data");
    ExpectRead("true", "C:\\Data", "the user's after the save");
    EXPECT_EQ(settings.GetRenderSettings().texturesDirSource, vx::SettingSource::User);
}

// The store's registry write, refused for one value name as a policy or a
// full registry would; every other write goes through.
const wchar_t* RefusedName = nullptr;
LSTATUS WINAPI RefuseOneName(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes) {
    if (RefusedName && name && std::wstring_view(name) == RefusedName) return ERROR_ACCESS_DENIED;
    return ::RegSetValueExW(key, name, reserved, type, data, bytes);
}

TEST_F(SettingsStore, AFailedSaveSaysSoAndLeavesBothValuesAsTheyWere) {
    struct Case {
        const char* what;
        const wchar_t* volatileKey;  // below a volatile key no lasting key can be made
        const wchar_t* refused;      // the value whose write fails
        bool storedBefore;
    };
    const Case cases[] = {
        {"the maker's version key is volatile", L"SOFTWARE\\Orvane\\Vantrix 9", nullptr, false},
        {"the plug-ins key is volatile", L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins", nullptr, false},
        {"the first write fails", nullptr, L"IncludeAvatar", true},
        {"the second write fails, nothing stored before", nullptr, L"TexturesDir", false},
        {"the second write fails, both stored before", nullptr, L"TexturesDir", true},
    };
    const auto value = [](const wchar_t* name) -> std::optional<std::wstring> {
        const auto stored = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, name);
        if (!stored) return std::nullopt;
        return std::to_wstring(stored->type) + L" " + std::to_wstring(stored->bytes) + L" " + stored->text;
    };
    const vx::ScopeExit restore([real = vx::SetRegistryValueSetter(&RefuseOneName)] {
        RefusedName = nullptr;
        vx::SetRegistryValueSetter(real);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::RegistryScope fresh;
        if (c.volatileKey) {
            vx::UniqueHKey key;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, c.volatileKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE,
                                        nullptr, key.put(), nullptr),
                      ERROR_SUCCESS);
        }
        if (c.storedBefore) {
            // A central preset of another type is put back with its type.
            vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar", L"%AVATAR%", REG_EXPAND_SZ);
            vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", L"E:\\Old");
        }
        const auto avatarBefore = value(L"IncludeAvatar");
        const auto folderBefore = value(L"TexturesDir");
        RefusedName = c.refused;
        EXPECT_FALSE(settings.SaveSettings("true", "C:\\Data"));
        EXPECT_EQ(value(L"IncludeAvatar"), avatarBefore);
        EXPECT_EQ(value(L"TexturesDir"), folderBefore);
    }
}

}  // namespace
