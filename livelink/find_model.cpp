#include "livelink/find_model.h"

#include "plugin/utf8_scan.h"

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

std::string SanitizedReply(std::string_view reply) {
    std::string out;
    out.reserve(reply.size() + 4);
    for (size_t i = 0; i < reply.size();) {
        const size_t n = Utf8SequenceLength(reply, i);
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out.append(reply.substr(i, n));
            i += n;
        }
    }
    out.append(4, '\0');
    return out;
}

namespace {

bool NameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x7F;  // as the parser reads it
}

// Where a construct that starts at `from` ends for the scan: never before the
// parser's own end, so that what the parser reads as markup is never skipped
// unseen. Every element start inside still counts; end tags inside do not.
size_t ConstructEnd(std::string_view xml, size_t from, std::string_view terminator, bool quotes, int& opens) {
    char quote = 0;
    for (size_t i = from; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '<' && i + 1 < xml.size() && NameStart(xml[i + 1])) ++opens;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (quotes && (c == '"' || c == '\'')) {
            quote = c;
        } else if (xml.compare(i, terminator.size(), terminator) == 0) {
            return i + terminator.size();
        }
    }
    return std::string_view::npos;  // runs to the end of the text
}

}  // namespace

bool XmlNestingWithin(std::string_view xml, int maxDepth) {
    int depth = 0;
    size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        const std::string_view at = xml.substr(i);
        int opens = 0;
        size_t end;
        if (at.starts_with("<!--")) {
            end = ConstructEnd(xml, i + 4, "-->", false, opens);
        } else if (at.starts_with("<![CDATA[")) {
            end = ConstructEnd(xml, i + 9, "]]>", false, opens);
        } else if (at.starts_with("<!") || at.starts_with("<?")) {
            end = ConstructEnd(xml, i + 2, ">", true, opens);
        } else if (at.starts_with("</")) {
            if (depth > 0) --depth;
            end = i + 2;
        } else if (at.size() > 1 && NameStart(at[1])) {
            // A start tag opens a level unless it closes itself.
            end = ConstructEnd(xml, i + 1, ">", true, opens);
            if (end == std::string_view::npos || xml[end - 2] != '/') ++opens;
        } else {
            // Anything else the parser skips up to the next '>', end tags included.
            end = ConstructEnd(xml, i + 1, ">", false, opens);
        }
        depth += opens;
        if (depth > maxDepth) return false;
        if (end == std::string_view::npos) break;
        i = end;
    }
    return true;
}

bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth) {
    if (!sceneXml) return false;
    const std::string reply = SanitizedReply(sceneXml);
    if (!XmlNestingWithin(std::string_view(reply.data(), reply.size() - 4), kMaxReplyNesting)) return false;
    TiXmlDocument doc;
    // Parse errors are not looked at: the search runs on whatever tree was built.
    doc.Parse(reply.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* root = doc.FirstChildElement();
    return root && find_model(root, name, depth) != nullptr;
}

}  // namespace vx
