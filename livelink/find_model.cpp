#include "livelink/find_model.h"

#include "base/guard.h"
#include "base/xml_parse.h"

#include <cstring>
#include <string_view>

namespace vx {

pugi::xml_node find_model(pugi::xml_node element, const std::string& name, int depth) {
    // Recurses once per level only, and the depth bounds the levels.
    if (!element || depth <= 0) return {};
    if (const pugi::xml_attribute set = element.attribute("modelset"); set && std::strcmp(set.value(), "active") != 0)
        return {};
    if (const pugi::xml_attribute own = element.attribute("name"); own && std::string_view(own.value()) == name)
        return element;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            if (const pugi::xml_node found = find_model(child, name, depth - 1)) return found;
    return {};
}

int model_search_depth(int rendererMajorVersion) { return rendererMajorVersion < kDeeperModelsVersion ? 3 : 4; }

std::optional<std::string> CopyReply(const char* sceneXml) {
    if (!sceneXml) return std::nullopt;
    // Never looks further than one byte past the cap, however long the reply.
    const size_t length = ::strnlen(sceneXml, kMaxXmlBytes + 1);
    if (length > kMaxXmlBytes) return std::nullopt;
    // Out of memory: not arrived this time.
    return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
        std::string copy;
        copy.reserve(length + 1);  // room for the parser's end mark
        copy.assign(sceneXml, length);
        return copy;
    });
}

bool ReplyHoldsModel(std::string reply, const std::string& name, int depth) {
    pugi::xml_document document;
    // Parse errors are not looked at: the search runs on whatever tree was built.
    ParseXmlInPlace(reply, document);
    return !find_model(document.document_element(), name, depth).empty();
}

bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth) {
    std::optional<std::string> reply = CopyReply(sceneXml);
    return reply && ReplyHoldsModel(std::move(*reply), name, depth);
}

}  // namespace vx
