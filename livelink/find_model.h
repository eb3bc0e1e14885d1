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

// Whether parsing `xml` stays within `maxDepth` nested elements (an over-estimate
// is fine). The parser recurses per level; a hostile reply must not exhaust the stack.
bool XmlNestingWithin(std::string_view xml, int maxDepth);

// Whether the reply text holds the model within the search depth.
bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth);

}  // namespace vx
