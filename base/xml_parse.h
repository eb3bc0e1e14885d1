// Parsing the XML texts the renderer hands us: its scene replies and its
// settings file. Pure logic: no Windows here.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>

namespace vx {

// The one cap on what is parsed, 16 MiB: some 400,000 models in a reply, a
// thousand times any settings file, and an 8 MiB comment with room to spare.
// At the cap a tree of the smallest elements takes about 70 MB; a longer text
// is not parsed at all.
inline constexpr size_t kMaxXmlBytes = 16u << 20;

// Parses `text` in place (it must outlive `document`), the encoding detected
// by the parser, every text kept as it stands. What parsed before an error
// stays in `document`. False when the text is over the cap (nothing parsed)
// or did not parse to its end.
bool ParseXmlInPlace(std::string& text, pugi::xml_document& document);

// Whether the parse had certainly read `node`'s end before it stopped: some
// node follows its subtree in the tree. A node on the last open path after a
// parse error may have been cut off there, so it does not count as ended.
bool EndedBeforeParseStopped(pugi::xml_node node);

}  // namespace vx
