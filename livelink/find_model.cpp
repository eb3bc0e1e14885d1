#include "livelink/find_model.h"

#include <tinyxml.h>

namespace vx {
namespace {

constexpr int kMaxReplyNesting = 512;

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

bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth) {
    if (!sceneXml || !XmlNestingWithin(sceneXml, kMaxReplyNesting)) return false;
    TiXmlDocument doc;
    // Parse errors are not looked at: the search runs on whatever tree was built.
    doc.Parse(sceneXml, nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* root = doc.FirstChildElement();
    return root && find_model(root, name, depth) != nullptr;
}

}  // namespace vx
