#include "lookup/version_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct PathCase {
    const wchar_t* path;
    int version;
};

TEST(VersionFromActivePath, ReadsTheNumberAfterTheLastProductLetter) {
    const PathCase cases[] = {
        {L"C:\\Program Files\\Orvane\\Vantrix 9\\", 9},
        {L"C:\\Program Files\\Orvane\\Vantrix 9", 9},  // piece runs to the end
        {L"C:\\Program Files\\Orvane\\Vantrix 12\\", 12},
        {L"C:\\Program Files\\Orvane\\Vantrix 9b\\", 9},
        {L"C:/Program Files/Orvane/Vantrix 9/", 9},
        {L"C:\\Orvane\\Vantrix", 0},         // ends in a product letter
        {L"C:\\Orvane\\Vantrix 9\\bin", 0},  // "n" of "bin" is a product letter
        {L"C:\\ORVANE\\VANTRIX 9\\", 0},     // case-sensitive: only "V" counts
        {L"D:\\123\\456", -1},               // no product letter
        {L"", -1},
        {L"Vantrix 9", -1},         // no separator
        {L"C:\\Vantrix\\9", -1},    // separator right after the letter
        {L"C:\\Vantrix/ 5\\", -1},  // the slash is taken before the backslash
        {L"C:\\Vantrix -3\\", -3},
        {L"C:\\Vantrix +4\\", 4},
        {L"C:\\Vantrix \t\n 5\\", 5},
        {L"C:\\Vantrix - 3\\", 0},                // no digits right after the sign
        {L"C:\\Vantrix 99999999999\\", INT_MAX},  // saturates like wcstol
        {L"C:\\Vantrix -99999999999\\", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vx::VersionFromActivePath(c.path), c.version) << testing::PrintToString(std::wstring(c.path));
}

// Each character wcstol skips before a number, and the nearest ones that it does not.
TEST(LeadingInteger, SkipsWhatWcstolSkipsAndNothingElse) {
    struct Case {
        wchar_t before;
        int value;
    };
    const Case cases[] = {{L' ', 7},    {L'\t', 7},   {L'\n', 7},   {L'\v', 7}, {L'\f', 7},  {L'\r', 7},
                          {L'\x08', 0}, {L'\x0e', 0}, {L'\x1f', 0}, {L'_', 0},  {L'\xa0', 0}};
    for (const auto& c : cases) {
        const std::wstring text = std::wstring(1, c.before) + L"7";
        EXPECT_EQ(vx::LeadingInteger(text), c.value) << testing::PrintToString(text);
    }
    EXPECT_EQ(vx::LeadingInteger(L"\r\n \t7"), 7);
    // The same before the number of an active path: a registry text may hold a line end there.
    EXPECT_EQ(vx::VersionFromActivePath(L"C:\\Vantrix\r\n9\\"), 9);
}

TEST(FormatDecimal, SignedWithoutPadding) {
    EXPECT_EQ(vx::FormatDecimal(0), L"0");
    EXPECT_EQ(vx::FormatDecimal(10), L"10");
    EXPECT_EQ(vx::FormatDecimal(-1), L"-1");
    EXPECT_EQ(vx::FormatDecimal(INT_MIN), L"-2147483648");
}

}  // namespace
