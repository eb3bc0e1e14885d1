#include "livelink/find_model.h"

#include "livelink/stack_thread.h"
#include "plugin/utf8_scan.h"

#include <tinyxml.h>

#include <algorithm>

namespace vx {
namespace {

constexpr size_t kMaxReplyTags = 4'000'000;
// Parsing slows down with the square of the nesting; models sit four levels deep.
constexpr int kMaxReplyNesting = 512;
constexpr size_t kBaseStackBytes = 256 * 1024;
constexpr size_t kStackBytesPerTag = 2048;  // several times what a level takes, sanitizers included

}  // namespace

const TiXmlElement* find_model(const TiXmlElement* element, const std::string& name, int depth) {
    if (!element || depth <= 0) return nullptr;
    if (const std::string* set = element->Attribute(std::string("modelset")); set && *set != "active") return nullptr;
    if (const std::string* own = element->Attribute(std::string("name")); own && *own == name) return element;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (const TiXmlElement* found = find_model(child, name, depth - 1)) return found;
    return nullptr;
}

int model_search_depth(int rendererMajorVersion) { return rendererMajorVersion < 7 ? 3 : 4; }

std::string SanitizedReply(std::string_view reply) {
    std::string out = ValidUtf8(reply, '?');
    out.append(4, '\0');
    return out;
}

bool XmlNestingWithin(std::string_view xml, int maxDepth) {
    int depth = 0;
    for (size_t i = xml.find('<'); i != std::string_view::npos && i + 1 < xml.size(); i = xml.find('<', i + 1)) {
        const char next = xml[i + 1];
        if (next == '/') {
            if (depth > 0) --depth;
            continue;
        }
        if (next == '?' || next == '!') continue;  // a '<' inside a comment only over-counts
        // An element's start tag: find its end, skipping quoted values, to see whether it closes itself.
        size_t end = i + 1;
        for (char quote = 0; end < xml.size(); ++end) {
            const char c = xml[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const bool selfClosing = end < xml.size() && xml[end - 1] == '/';
        if (!selfClosing && ++depth > maxDepth) return false;
        i = end - 1;
    }
    return true;
}

namespace {

struct Search {
    const std::string* reply;
    const std::string* name;
    int depth;
    bool found;
};

void ParseAndSearch(void* parameter) {
    auto* search = static_cast<Search*>(parameter);
    try {
        TiXmlDocument doc;
        // Parse errors are not looked at: the search runs on whatever tree was built.
        doc.Parse(search->reply->c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        const TiXmlElement* root = doc.FirstChildElement();
        search->found = root && find_model(root, *search->name, search->depth) != nullptr;
    } catch (...) {
        search->found = false;  // out of memory: not arrived
    }
}

}  // namespace

bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth) {
    if (!sceneXml) return false;
    const std::string reply = SanitizedReply(sceneXml);
    // Every nesting level needs a '<' of its own; parsing and freeing the tree both recurse.
    const size_t tags = static_cast<size_t>(std::count(reply.begin(), reply.end(), '<'));
    if (tags > kMaxReplyTags || !XmlNestingWithin(reply, kMaxReplyNesting)) return false;
    Search search{&reply, &name, depth, false};
    return RunWithStack(kBaseStackBytes + tags * kStackBytesPerTag, ParseAndSearch, &search) && search.found;
}

}  // namespace vx
