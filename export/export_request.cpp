#include "export/export_request.h"

#include "base/json_text.h"

namespace vx {

// The include-avatar text is written as a literal, unquoted but escaped. The
// render command hands a path with "/" separators, so a usual path needs no
// escapes and every JSON reader reads the same text; its bytes stay as they are.
std::string BuildExportRequest(HostGeneration generation, std::string_view path, std::string_view includeAvatar) {
    std::string out;
    {
        JsonObject doc(out);
        doc.Literal("include_avatar", includeAvatar);
        if (generation == HostGeneration::V8_0) {
            {
                JsonObject layout(doc.Key("layout"));
                JsonObject uv(layout.Key("layout_uv"));
                uv.Text("piece", "per_piece_square");
                uv.Bool("export_inside", true);
            }
            doc.EscapedText("path", path);
        } else {
            {
                JsonObject layout(doc.Key("layout"));
                layout.Text("layout_type", "layout_uv");
                layout.Text("piece", "per_piece_square");
                layout.Number("dpi", 300);
            }
            doc.Bool("export_inside", true);
            doc.Number("scale", 1);
            doc.Text("up_axis", "z");
            doc.Bool("use_pattern_pieces_names", true);
            doc.Text("3d_format", "autodesk_fbx");
            doc.EscapedText("path", path);
            doc.Text("version", "FBX201800");
            doc.Text("type", "binary");
        }
    }
    return out;
}

}  // namespace vx
