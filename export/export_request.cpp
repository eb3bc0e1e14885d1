#include "export/export_request.h"

#include "base/json_text.h"

namespace vx {

// The include-avatar text is escaped too, although unquoted: a quote in it can
// then break the document but never add keys to it.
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
