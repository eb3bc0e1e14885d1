// The renderer's scene reply is whatever its live-link library hands back.
// Input: one byte for the search depth ('0' to '7' read as 0 to 7), the
// model's name up to the first newline, then the XML.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "fuzz/check.h"
#include "livelink/find_model.h"

namespace {

// The same search without recursion: elements in document order, an inactive
// model set cutting off its whole subtree, levels 0 to depth-1.
pugi::xml_node ReferenceFind(pugi::xml_node root, const std::string& name, int depth) {
    std::vector<std::pair<pugi::xml_node, int>> pending;
    if (root) pending.emplace_back(root, 0);
    while (!pending.empty()) {
        const auto [element, level] = pending.back();
        pending.pop_back();
        if (level >= depth) continue;
        if (const auto set = element.attribute("modelset"); set && std::string(set.value()) != "active") continue;
        if (const auto own = element.attribute("name"); own && own.value() == name) return element;
        std::vector<pugi::xml_node> children;
        for (const pugi::xml_node c : element.children())
            if (c.type() == pugi::node_element) children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c) pending.emplace_back(*c, level + 1);
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int depth = data[0] % 8;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    const std::string name(rest.substr(0, newline));
    // Like the library's reply, the XML ends at its first NUL.
    std::string xml(newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1));
    xml.resize(xml.find('\0') == std::string::npos ? xml.size() : xml.find('\0'));

    // The reply as the plug-in parses it, in a buffer of its exact size, so
    // that reading past its end is caught.
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node found = vx::find_model(root, name, depth);
    VX_FUZZ_CHECK(found == ReferenceFind(root, name, depth));

    const std::unique_ptr<char[]> reply(new char[xml.size() + 1]);
    std::memcpy(reply.get(), xml.c_str(), xml.size() + 1);
    VX_FUZZ_CHECK(vx::SceneHoldsModel(reply.get(), name, depth) == !found.empty());
    return 0;
}
