#include "export/export_request.h"

#include <cstdio>

namespace vx {
namespace {

// What JSON requires of a string's content: quote, backslash and control
// characters escaped, everything else (UTF-8 included) as it stands. The
// include-avatar text goes through it too, although unquoted: a quote in it
// can then break the document but never add keys to it.
void AppendJsonEscaped(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
}

}  // namespace

std::string BuildExportRequest(HostGeneration generation, std::string_view path, std::string_view includeAvatar) {
    // No white space. The render command hands a path with "/" separators, so
    // a usual path needs no escapes and every JSON reader reads the same text.
    std::string doc = R"({"include_avatar":)";
    AppendJsonEscaped(doc, includeAvatar);
    if (generation == HostGeneration::V8_0) {
        doc += R"(,"layout":{"layout_uv":{"piece":"per_piece_square","export_inside":true}},"path":")";
        AppendJsonEscaped(doc, path);
        doc += R"("})";
    } else {
        doc += R"(,"layout":{"layout_type":"layout_uv","piece":"per_piece_square","dpi":300},"export_inside":true,)"
               R"("scale":1,"up_axis":"z","use_pattern_pieces_names":true,"3d_format":"autodesk_fbx","path":")";
        AppendJsonEscaped(doc, path);
        doc += R"(","version":"FBX201800","type":"binary"})";
    }
    return doc;
}

}  // namespace vx
