/*
 * Turns a JSON text into a tree of JsonValue and offers lookups on it that give null or nothing
 * where there is no match. ParseJson runs one Parser, whose Document reads the text by recursive
 * descent: Value looks at the first byte and hands over to the object, array, string or number
 * reader, and arrays and objects call Value again for their contents. The readers share the cursor
 * at_, which only moves forward, and the first error, which ends the parse.
 */
#include "tests/support/json_value.h"

#include <cstdlib>

namespace vxtest {
namespace {

// The lookups return a reference to this when nothing matches. It has static lifetime, so a chain
// such as v["a"]["b"] stays valid wherever the path breaks off.
const JsonValue kNull{};

// Good for one text, as cursor and error are not reset. The text is viewed, not copied, so it must
// outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Blanks may follow the value, other text may not: in "1 x" the value ends at byte 1, Space
    // moves on to 2, and the error names byte 2.
    std::optional<JsonValue> Document() {
        std::optional<JsonValue> v = Value();
        Space();
        if (v && at_ != text_.size()) return Fail("text after the document");
        return v;
    }
    std::string error;

private:
    // Keeps the first message, so that callers further out can fail as well without hiding the
    // cause. The position is the cursor's at that moment; inside a string that is often just past
    // the offending byte.
    std::optional<JsonValue> Fail(const std::string& what) {
        if (error.empty()) error = what + " at byte " + std::to_string(at_);
        return std::nullopt;
    }
    void Space() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Moves the cursor only on a full match, so one word after another can be tried at the same
    // place. At the end of the text substr gives an empty view and the match fails.
    bool Literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    std::optional<JsonValue> Value() {
        // Bounds the recursion, with scalars counted too: 64 nested arrays pass if the innermost
        // is empty, but a number inside it would be level 65. The early returns skip the
        // decrement, which does not matter because a failure ends the whole parse.
        if (++depth_ > 64) return Fail("too deep");
        Space();
        std::optional<JsonValue> v;
        if (at_ >= text_.size()) return Fail("end of text");
        const char c = text_[at_];
        if (c == '{')
            v = Object();
        else if (c == '[')
            v = Array();
        else if (c == '"') {
            // If String fails, v stays empty and the error is already recorded.
            if (std::optional<std::string> s = String()) v = JsonValue{std::move(*s)};
        } else if (Literal("null"))
            v = JsonValue{nullptr};
        else if (Literal("true"))
            v = JsonValue{true};
        else if (Literal("false"))
            v = JsonValue{false};
        else
            v = NumberValue();
        --depth_;
        return v;
    }
    // Also gets whatever Value did not recognise, so a misspelt word such as "nul" is reported as
    // a bad number.
    std::optional<JsonValue> NumberValue() {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        const auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ - from;
        };
        const size_t whole = digits();
        // Refuses missing digits and leading zeros. The index steps over a minus sign: in "-012"
        // whole is 3 and the byte at start + 1 is '0', so it fails, while "-0" has whole 1 and
        // passes.
        if (whole == 0 || (whole > 1 && text_[start + (text_[start] == '-')] == '0')) return Fail("a bad number");
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (digits() == 0) return Fail("a bad fraction");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (digits() == 0) return Fail("a bad exponent");
        }
        // strtod needs a terminated string, which a view into the text is not, hence the copy.
        // Only the span checked above is passed on, so other forms strtod knows, such as hex, do
        // not reach it.
        return JsonValue{std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr)};
    }
    // The first byte carries the length and the top bits, each later byte six more bits: U+20AC
    // becomes E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Reads four hex digits of either case, highest first. With fewer than four bytes left it
    // fails without moving the cursor.
    std::optional<unsigned> Hex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }
    // Expects the cursor on the opening quote, which both callers have checked, and on success
    // leaves it just behind the closing one.
    std::optional<std::string> String() {
        ++at_;  // the quote
        std::string out;
        while (at_ < text_.size()) {
            // Unsigned, because where char is signed, bytes from 0x80 up would be negative and be
            // taken for control characters below.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) {
                Fail("a control character in a string");
                return std::nullopt;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::optional<unsigned> cp = Hex4();
                if (!cp) {
                    Fail("a bad \\u escape");
                    return std::nullopt;
                }
                if (*cp >= 0xD800 && *cp <= 0xDBFF && Literal("\\u")) {
                    const std::optional<unsigned> low = Hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                        Fail("an unpaired surrogate");
                        return std::nullopt;
                    }
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200
                    // = 0x1F600.
                    cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                AppendUtf8(out, *cp);
                break;
            }
            default: Fail("a bad escape"); return std::nullopt;
            }
        }
        Fail("an unterminated string");
        return std::nullopt;
    }
    std::optional<JsonValue> Array() {
        ++at_;
        auto array = std::make_shared<JsonArray>();
        Space();
        if (Literal("]")) return JsonValue{array};
        for (;;) {
            std::optional<JsonValue> v = Value();
            if (!v) return std::nullopt;
            array->push_back(std::move(*v));
            Space();
            if (Literal("]")) return JsonValue{array};
            // After a comma the loop needs another value, so "[1,]" fails when Value meets the
            // bracket.
            if (!Literal(",")) return Fail("no comma in an array");
        }
    }
    std::optional<JsonValue> Object() {
        ++at_;
        auto object = std::make_shared<JsonObject>();
        Space();
        if (Literal("}")) return JsonValue{object};
        for (;;) {
            Space();
            // Checked after the opening brace and again after each comma, so a trailing comma as
            // in {"a":1,} ends here.
            if (at_ >= text_.size() || text_[at_] != '"') return Fail("no key");
            std::optional<std::string> key = String();
            if (!key) return std::nullopt;
            Space();
            if (!Literal(":")) return Fail("no colon");
            std::optional<JsonValue> v = Value();
            if (!v) return std::nullopt;
            // emplace leaves an existing entry alone and reports it in second, so a repeated key
            // is an error instead of one value silently winning.
            if (!object->emplace(std::move(*key), std::move(*v)).second) return Fail("a key twice");
            Space();
            if (Literal("}")) return JsonValue{object};
            if (!Literal(",")) return Fail("no comma in an object");
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    if (const auto* object = std::get_if<std::shared_ptr<JsonObject>>(&value)) {
        const auto at = (*object)->find(key);
        if (at != (*object)->end()) return at->second;
    }
    return kNull;
}

const JsonValue& JsonValue::operator[](size_t index) const {
    if (const auto* array = std::get_if<std::shared_ptr<JsonArray>>(&value))
        if (index < (*array)->size()) return (**array)[index];
    return kNull;
}

size_t JsonValue::Size() const {
    if (const auto* array = std::get_if<std::shared_ptr<JsonArray>>(&value)) return (*array)->size();
    if (const auto* object = std::get_if<std::shared_ptr<JsonObject>>(&value)) return (*object)->size();
    return 0;
}

std::optional<std::string> JsonValue::Text() const {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return std::nullopt;
}

// Nothing is converted: the string "1" has a Text but no Number.
std::optional<double> JsonValue::Number() const {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

std::optional<bool> JsonValue::Bool() const {
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    return std::nullopt;
}

// The order is that of the map's keys, not that of the document.
std::vector<std::string> JsonValue::Keys() const {
    std::vector<std::string> keys;
    if (const auto* object = std::get_if<std::shared_ptr<JsonObject>>(&value))
        for (const auto& [key, v] : **object) keys.push_back(key);
    return keys;
}

// Sets *error on success too, to an empty string, so a caller can use the same string for several
// texts.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error) {
    Parser parser(text);
    std::optional<JsonValue> v = parser.Document();
    if (error) *error = parser.error;
    return v;
}

}  // namespace vxtest
