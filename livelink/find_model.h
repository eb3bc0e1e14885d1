// Searching the renderer's scene reply for a model by name. Pure logic.
#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>

namespace vx {

// The first element in document order (depth first) whose "name" is exactly
// `name`, looking at `element` and at most depth-1 levels below it. A subtree
// whose "modelset" attribute is anything but "active" is skipped whole. A null
// node when none matches.
pugi::xml_node find_model(pugi::xml_node element, const std::string& name, int depth);

// The first major version of the renderer that nests its models one level deeper.
inline constexpr int kDeeperModelsVersion = 7;

// How deep the renderer of that major version nests its models: 3 levels, 4 from kDeeperModelsVersion on.
int model_search_depth(int rendererMajorVersion);

// A copy of the reply to parse later, taken while the library's text is still
// valid; nullopt for no reply, or one longer than kMaxXmlBytes, which counts as
// not arrived.
std::optional<std::string> CopyReply(const char* sceneXml);

// Whether the copied reply holds the model within the search depth. What
// parsed before an error is searched too.
bool ReplyHoldsModel(std::string reply, const std::string& name, int depth);

// Both of the above at once.
bool SceneHoldsModel(const char* sceneXml, const std::string& name, int depth);

}  // namespace vx
