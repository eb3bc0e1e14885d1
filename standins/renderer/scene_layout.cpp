#include "standins/renderer/scene_layout.h"

#include <charconv>
#include <cstdint>

namespace standin {
namespace {

constexpr int kMaxModelLevel = 1'000'000;     // deep enough to try a reader's nesting guard
// A filler with a seven-digit number takes 30 bytes, hence the estimate. The cap also keeps the
// int counter in SceneXml from overflowing.
constexpr int kMaxFillerModels = 10'000'000;  // some 300 MB of scene

// Accepts the text only if all of it is one number within low and high, both included. Empty text,
// a leading space or plus sign, "12x" and values too big for the type all give nullopt.
template <typename Integer>
std::optional<Integer> Number(std::string_view text, Integer low, Integer high) {
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

bool ApplyWord(std::string_view word, RendererBehaviour& b) {
    using Arrival = RendererBehaviour::Arrival;
    const size_t colon = word.find(':');
    const std::string_view key = word.substr(0, colon);
    const std::optional<std::string_view> arg =
        colon == std::string_view::npos ? std::nullopt : std::optional(word.substr(colon + 1));
    if (!arg) {
        if (key == "instant")
            b.arrival = Arrival::Instant;
        else if (key == "never")
            b.arrival = Arrival::Never;
        else if (key == "exit")
            return ApplyWord("exit:0", b);
        else if (key == "inactive")
            b.inactive = true;
        else if (key == "case")
            b.otherCase = true;
        else if (key == "handoff")
            b.handOff = true;
        else
            return false;
        return true;
    }
    if (key == "exit") {
        const auto code = Number<uint32_t>(*arg, 0, UINT32_MAX);
        if (!code) return false;
        b.arrival = Arrival::Exit;
        b.exitCode = *code;
    } else if (key == "delay") {
        const auto ms = ParseMilliseconds(*arg);
        if (!ms) return false;
        b.arrival = Arrival::Delay;
        b.delayMs = *ms;
    } else if (key == "hold") {
        const auto ms = ParseMilliseconds(*arg);
        if (!ms) return false;
        b.holdMs = *ms;
    } else if (key == "depth") {
        const auto level = Number<int>(*arg, 1, kMaxModelLevel);
        if (!level) return false;
        b.modelLevel = *level;
    } else if (key == "hidden-nesting") {
        const auto count = Number<int>(*arg, 0, kMaxModelLevel);
        if (!count) return false;
        b.hiddenNesting = *count;
    } else if (key == "flat") {
        const auto count = Number<int>(*arg, 0, kMaxFillerModels);
        if (!count) return false;
        b.fillerModels = *count;
    } else {
        return false;
    }
    return true;
}

bool IsAsciiAlnum(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

std::optional<int> ParseMilliseconds(std::string_view text) { return Number<int>(text, 0, INT32_MAX); }

std::optional<RendererBehaviour> ParseRendererBehaviour(std::string_view text) {
    RendererBehaviour b;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        // An empty word, as in "case,,never" or a leading comma, matches no key and fails here.
        if (!ApplyWord(text.substr(0, comma), b)) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        if (text.empty()) return std::nullopt;  // a trailing comma is a typo, not "instant"
    }
    // The inactive set is a fixed layout at level 3: another level would hide what is tested.
    if (b.inactive && b.modelLevel != 3) return std::nullopt;
    // The level check waits for the last word, so "depth:5,inactive,depth:3" passes.
    return b;
}

// Only one extension is removed: "a.fbx.fbx" gives "a.fbx". A bare ".fbx" or a path ending in a
// slash gives an empty stem.
std::wstring ModelStem(std::wstring_view filePath) {
    const size_t slash = filePath.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? filePath : filePath.substr(slash + 1);
    constexpr std::wstring_view kExtension = L".fbx";
    // Without this check the subtraction would wrap around for names shorter than the extension.
    if (name.size() >= kExtension.size()) {
        const std::wstring_view tail = name.substr(name.size() - kExtension.size());
        bool same = true;
        for (size_t i = 0; i < tail.size(); ++i) {
            const wchar_t c =
                tail[i] >= L'A' && tail[i] <= L'Z' ? static_cast<wchar_t>(tail[i] - L'A' + L'a') : tail[i];
            same = same && c == kExtension[i];
        }
        if (same) name.remove_suffix(kExtension.size());
    }
    return std::wstring(name);
}

// Different stems can share a variable: "A B" and "A-B" both end in "A_B".
std::wstring OverrideVariable(std::wstring_view stem) {
    std::wstring name = L"VXSTANDIN_RENDERER_";
    for (size_t i = 0; i < stem.size(); ++i) {
        const wchar_t c = stem[i];
        name += IsAsciiAlnum(c) ? c : L'_';
        // Both halves of a surrogate pair are one character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < stem.size() && stem[i + 1] >= 0xDC00 && stem[i + 1] <= 0xDFFF) ++i;
    }
    return name;
}

// Bytes of multi-byte UTF-8 characters lie outside both ranges, so they pass through intact.
std::string SwapAsciiCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One pass over the input, so the ampersands of entities already written are not escaped again.
std::string EscapeAttribute(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string SceneXml(const std::optional<std::string>& model, const RendererBehaviour& b) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string modelElement = model ? "<model name=\"" + EscapeAttribute(*model) + "\"/>" : std::string();
    // The inactive layout returns here, so fillers and hidden nesting have no effect on it, nor on
    // a scene without a model.
    if (!model || b.inactive) {
        xml += "<scene name=\"scene\"><modelset name=\"default\" modelset=\"active\"/>";
        if (model) xml += "<modelset name=\"hidden\" modelset=\"inactive\">" + modelElement + "</modelset>";
        return xml + "</scene>\n";
    }
    // At level 1 the model is itself the root element. Levels 1 and 2 have no model set around the
    // model and also skip fillers and hidden nesting.
    if (b.modelLevel == 1) return xml + modelElement + "\n";
    xml += "<scene name=\"scene\">";
    if (b.modelLevel == 2) return xml + modelElement + "</scene>\n";
    xml += "<modelset name=\"default\" modelset=\"active\">";
    for (int i = 1; i <= b.fillerModels; ++i) xml += "<model name=\"Filler " + std::to_string(i) + "\"/>";
    // The scene is level 1 and the model set level 2, so level 3 needs no group. For level 5 the
    // loop opens group3 and group4, and the model lands at 5; the second loop must run equally
    // often to close them.
    for (int level = 3; level < b.modelLevel; ++level) xml += "<group name=\"group" + std::to_string(level) + "\">";
    xml += modelElement;
    for (int level = 3; level < b.modelLevel; ++level) xml += "</group>";
    xml += "</modelset>";
    // End tags that only a reader who skips comments wrongly would see.
    for (int i = 0; i < b.hiddenNesting; ++i) xml += "<a><!--</a>-->";
    return xml + "</scene>\n";
}

}  // namespace standin
