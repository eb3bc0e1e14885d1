// Searching the renderer's scene reply for a model by name. Pure logic.
#pragma once

#include <string>
#include <string_view>

class TiXmlElement;

namespace vx {

// The first element in document order (depth first) whose "name" is exactly
// `name`, looking at `element` and at most depth-1 levels below it. A subtree
// whose "modelset" attribute is anything but "active" is skipped whole.
const TiXmlElement* find_model(const TiXmlElement* element, const std::string& name, int depth);

// How deep the renderer of that major version nests its models.
int model_search_depth(int rendererMajorVersion);

// The reply as it is parsed: bytes that are not valid UTF-8 become "?" (no name
// we look for holds them), so that no multi-byte lead can hide the markup after
// it, and NUL padding follows the end, which the parser may step past inside a
// truncated sequence.
std::string SanitizedReply(std::string_view reply);

// Whether `xml` nests at most `maxDepth` elements, by a plain count of start and
// end tags that takes quoted values and self-closing tags into account.
bool XmlNestingWithin(std::string_view xml, int maxDepth);

// Whether the reply text holds the model within the search depth. The parser
// recurses once per nesting level, so a hostile reply could exhaust any fixed
// stack: the parse runs on a thread of its own whose stack fits as many levels
// as the reply has tags. Replies nested deeper than any renderer nests count as
// not arrived, since their parse time grows with the square of the nesting.
bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth);

}  // namespace vx
