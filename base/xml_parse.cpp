#include "base/xml_parse.h"

#include "base/guard.h"

namespace vx {

bool ParseXmlInPlace(std::string& text, pugi::xml_document& document) {
    document.reset();
    if (text.size() > kMaxXmlBytes) return false;
    // The parser takes the buffer's last unit for its end mark: a NUL there
    // keeps the text's own last character, just as when it parses a copy.
    if (!Guarded([&] { text.push_back('\0'); })) return false;
    // The defaults: entities and CDATA read, line ends and attribute white
    // space normalised as XML asks; no trimming or condensing of text.
    const pugi::xml_parse_result result =
        document.load_buffer_inplace(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    return static_cast<bool>(result);
}

bool EndedBeforeParseStopped(pugi::xml_node node) {
    // A node only gets a following sibling once the parser has gone back to its
    // parent, that is after the node's end tag (or its "/>").
    for (; node && node.type() != pugi::node_document; node = node.parent())
        if (node.next_sibling()) return true;
    return false;
}

}  // namespace vx
