// The two user settings in the real registry of the test prefix.
#include "settings/plugin_settings.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

// Path below HKEY_CURRENT_USER, the wide form of what GetRegistryPath returns. The tests write and
// read the registry directly through it, so the settings object is checked against data it did not
// produce itself.
const std::wstring kKey = L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher";
const std::string kDefault = "D:/Assets/Tex/VStitcher";

// GoogleTest builds a new fixture for each test. The registry scope is declared first, so it is in
// place before the settings object exists and is destroyed after it.
class SettingsStore : public ::testing::Test {
protected:
    vxtest::RegistryScope registry;
    vx::PluginSettings settings{kDefault};
};

TEST_F(SettingsStore, FixedFieldsNameTheCurrentUsersKey) {
    EXPECT_EQ(settings.GetRegistryPath(), "SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher");
    EXPECT_EQ(settings.GetIncludeAvatarKey(), "IncludeAvatar");
    EXPECT_EQ(settings.GetTexturesDirKey(), "TexturesDir");
    EXPECT_EQ(settings.GetDefaultTexturesDir(), kDefault);
}

TEST_F(SettingsStore, AbsentOrUnusableValuesGiveTheDefaults) {
    struct Case {
        const char* what;
        std::wstring data;
        DWORD type;
    };
    const Case cases[] = {
        {"empty", L"", REG_SZ},
        // RegGetValueW would expand this and pass it off as REG_SZ without RRF_NOEXPAND.
        {"expandable", L"C:\\Textures", REG_EXPAND_SZ},
        {"multi-string", L"C:\\Textures", REG_MULTI_SZ},
        {"2048 units, no room for the terminator", std::wstring(2048, L'x'), REG_SZ},
    };

    // These two checks have to precede the loop, because its first pass creates the key and the
    // case of a missing key is gone from then on.
    EXPECT_EQ(settings.GetIncludeAvatar(), "false") << "no key at all";
    EXPECT_EQ(settings.GetTexturesDir(), kDefault) << "no key at all";
    for (const auto& c : cases) {
        // Both values get the same data and type, so each getter has to fall back by itself. An
        // unusable flag reads as "false", an unusable folder as the default given to the
        // constructor.
        vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar", c.data, c.type);
        vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", c.data, c.type);
        EXPECT_EQ(settings.GetIncludeAvatar(), "false") << c.what;
        EXPECT_EQ(settings.GetTexturesDir(), kDefault) << c.what;
    }
}

TEST_F(SettingsStore, StoredValuesAreReadAfreshEveryTime) {
    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar", L"true");
    // 2047 units and the terminator make 2048. One unit more, as in the last case of the previous
    // test, gives the default and not a shortened path.
    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", std::wstring(2047, L'y'));
    EXPECT_EQ(settings.GetIncludeAvatar(), "true");
    EXPECT_EQ(settings.GetTexturesDir(), std::string(2047, 'y')) << "the longest value that fits";

    // The same settings object has already returned the long value, so a cached copy would show up
    // here.
    vxtest::SetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir", L"E:\\Elsewhere");
    EXPECT_EQ(settings.GetTexturesDir(), "E:\\Elsewhere");
}

TEST_F(SettingsStore, SaveCreatesTheKeyAndWritesExactStrings) {
    // Without this precondition the test could pass on a key that was already there and would not
    // prove that SaveSettings creates it.
    ASSERT_FALSE(vxtest::RegKeyExists(HKEY_CURRENT_USER, kKey));
    settings.SaveSettings("true", "C:\\Data");

    auto avatar = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"IncludeAvatar");
    auto folder = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir");
    ASSERT_TRUE(avatar && folder);
    EXPECT_EQ(avatar->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(avatar->text, L"true");
    EXPECT_EQ(avatar->bytes, 10u) << "four units and the terminator, two bytes each";
    EXPECT_EQ(folder->text, L"C:\\Data");
    // "C:\Data" is 7 units, so (7 + 1) * 2 = 16 bytes with the terminator.
    EXPECT_EQ(folder->bytes, 16u);
    EXPECT_EQ(settings.GetIncludeAvatar(), "true");
    EXPECT_EQ(settings.GetTexturesDir(), "C:\\Data");
}

TEST_F(SettingsStore, NonAsciiFoldersRoundTripAsUtf8) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // The UTF-8 side is spelled byte by byte. A hex escape takes in every hex digit that follows
    // it, so a new case must not put a digit or a letter from a to f right after one; the "u"
    // after \x81 ends it.
    const Case cases[] = {
        {"C:\\Users\\Jos\xC3\xA9\\Textures", L"C:\\Users\\Jos\u00E9\\Textures"},
        // Outside cp1252: an ANSI round trip would lose these for good.
        {"C:\\Users\\\xC5\x81ukasz\\\xE7\xBA\xB9\xE7\x90\x86", L"C:\\Users\\\u0141ukasz\\\u7EB9\u7406"},
        {"D:\\\xF0\x9F\x91\x97", L"D:\\\U0001F457"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        settings.SaveSettings("false", c.utf8);
        auto stored = vxtest::GetRegValue(HKEY_CURRENT_USER, kKey, L"TexturesDir");
        EXPECT_TRUE(stored);
        if (!stored) continue;
        EXPECT_EQ(stored->text, c.wide);
        // Counts UTF-16 units, not characters: the last folder is 3 units plus a surrogate pair,
        // so (5 + 1) * 2 = 12 bytes, while its UTF-8 form has 7 bytes.
        EXPECT_EQ(stored->bytes, (c.wide.size() + 1) * 2);
        EXPECT_EQ(settings.GetTexturesDir(), c.utf8);
    }
}

}  // namespace
