// Writing texts into JSON documents. Pure logic: no Windows here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// What JSON requires of a string's content: quote, backslash and control
// characters escaped, everything else (UTF-8 included) as it stands.
void AppendJsonEscaped(std::string& out, std::string_view text);

// The text as a JSON string, quotes included, escaped as above; bytes that are
// not valid UTF-8 become U+FFFD, so the document is valid UTF-8 whatever the
// text held.
void AppendJsonString(std::string& out, std::string_view text);

// The one way the plug-in writes JSON: an object written into `out` member by
// member, commas between them, no white space; closed when it goes out of
// scope. A member's value may be an object of its own: JsonObject inner(outer.Key("name")).
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    ~JsonObject() { out_ += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // The member's name; its value is written next, into what this returns.
    std::string& Key(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        AppendJsonString(out_, key);
        out_ += ':';
        return out_;
    }
    // A string made valid UTF-8 (AppendJsonString).
    void Text(std::string_view key, std::string_view text) { AppendJsonString(Key(key), text); }
    void NullableText(std::string_view key, const std::optional<std::string>& text) {
        if (text)
            Text(key, *text);
        else
            Key(key) += "null";
    }
    // A string whose bytes stay as they are, only escaped (AppendJsonEscaped).
    void EscapedText(std::string_view key, std::string_view text) {
        std::string& out = Key(key);
        out += '"';
        AppendJsonEscaped(out, text);
        out += '"';
    }
    // A value written as it is given, escaped but not quoted: a quote in it can
    // break the document but never add members to it.
    void Literal(std::string_view key, std::string_view text) { AppendJsonEscaped(Key(key), text); }
    void Bool(std::string_view key, bool value) { Key(key) += value ? "true" : "false"; }
    void Number(std::string_view key, long long value) { Key(key) += std::to_string(value); }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace vx
