// Texts written into JSON documents: the escapes JSON requires, and valid
// UTF-8 whatever the text held.
#include "base/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndReplacesWhatIsNotUtf8) {
    struct Case {
        const char* what;
        std::string text, json;
    };
    // Each byte that fits no valid sequence gets its own replacement: the cut pair E7 BA gives
    // two, the encoded surrogate three. The lengths 7 and 3 are given because a plain literal
    // would end at the NUL.
    const Case cases[] = {
        {"plain", "Dress", "\"Dress\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "C:\\a \"b\"", "\"C:\\\\a \\\"b\\\"\""},
        {"control characters", std::string("\t\n\r\b\f\x01\x1f", 7), "\"\\t\\n\\r\\b\\f\\u0001\\u001f\""},
        {"a NUL inside", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"UTF-8 as it stands", "Jos\xC3\xA9 \xE7\xBA\xB9 \xF0\x9F\x91\x97",
         "\"Jos\xC3\xA9 \xE7\xBA\xB9 \xF0\x9F\x91\x97\""},
        {"markup as it stands", "<b>&amp;</b>", "\"<b>&amp;</b>\""},
        {"a lone continuation byte", "a\x80z", "\"a\\ufffdz\""},
        {"a cut sequence at the end", "ab\xE7\xBA", "\"ab\\ufffd\\ufffd\""},
        {"an overlong form", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"a surrogate in UTF-8", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"a bad byte before a quote", "\xFF\"", "\"\\ufffd\\\"\""},
        {"Latin-1 text", "Jos\xE9", "\"Jos\\ufffd\""},
    };
    for (const Case& c : cases) {
        // Text already in the output must survive, which shows that the call appends rather than
        // overwrites.
        std::string out = "x";
        vx::AppendJsonString(out, c.text);
        EXPECT_EQ(out, "x" + c.json) << c.what;
    }
}

// Unlike AppendJsonString, this call adds no surrounding quotes and lets the stray byte 80 through
// unchanged; only the quote gains a backslash.
TEST(JsonText, EscapedTextKeepsEveryByteOtherwise) {
    std::string out;
    vx::AppendJsonEscaped(out, "C:/Tex/\xE7\xBA\xB9\x80\"");
    EXPECT_EQ(out, "C:/Tex/\xE7\xBA\xB9\x80\\\"");
}

}  // namespace
