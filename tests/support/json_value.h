// A small JSON reader for tests that check what the plug-in writes: it accepts
// exactly the JSON grammar and says where a text breaks it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vxtest {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue>;

struct JsonValue {
    // null, boolean, number, string (UTF-8), array, object
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>>
        value = nullptr;

    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
    // The member of an object, or a null value when there is none or this is no object.
    const JsonValue& operator[](const std::string& key) const;
    // The element of an array, or a null value.
    const JsonValue& operator[](size_t index) const;
    size_t Size() const;  // of an array or object; 0 otherwise
    std::optional<std::string> Text() const;
    std::optional<double> Number() const;
    std::optional<bool> Bool() const;
    std::vector<std::string> Keys() const;  // of an object, sorted
};

// The document, or nothing with `error` saying where it breaks the grammar.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error = nullptr);

}  // namespace vxtest
