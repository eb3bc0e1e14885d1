#include "export/export_request.h"

#include "plugin/target_generation.h"

namespace vx {

std::string BuildExportRequestFor(std::string_view generation, std::string_view path, std::string_view includeAvatar) {
    // The host reads these bytes as they stand: no white space, and neither text is
    // escaped, so a backslash in the path reaches the host as one backslash.
    std::string doc = R"({"include_avatar":)";
    doc += includeAvatar;
    if (generation == "8_0") {
        doc += R"(,"layout":{"layout_uv":{"piece":"per_piece_square","export_inside":true}},"path":")";
        doc += path;
        doc += R"("})";
    } else {
        doc += R"(,"layout":{"layout_type":"layout_uv","piece":"per_piece_square","dpi":300},"export_inside":true,)"
               R"("scale":1,"up_axis":"z","use_pattern_pieces_names":true,"3d_format":"autodesk_fbx","path":")";
        doc += path;
        doc += R"(","version":"FBX201800","type":"binary"})";
    }
    return doc;
}

std::string BuildExportRequest(std::string path, std::string includeAvatar) {
    return BuildExportRequestFor(TargetGeneration, path, includeAvatar);
}

}  // namespace vx
