/*
 * Builds the sentences shown to the user by joining fixed wording with the caller's folder,
 * garment or reason; only the export code is translated, through a table.
 */
#include "base/notices.h"

#include <array>

namespace vx {

std::string UseDefaultFolderQuestion(const std::string& folder, const std::string& defaultFolder) {
    return "The path " + folder + " is invalid so the path " + defaultFolder + " will be used instead";
}

std::string StillSendingNotice(const std::string& garment) {
    return "The garment " + garment + " is still being sent to Vantrix. Render it again once it has arrived";
}

std::string ExportErrorText(int32_t code) {
    // Position is the code: the last entry is -1 and each one above it is one lower, so a gap
    // needs its nullptr or the texts above it would shift.
    static constexpr std::array<const char*, 27> texts = {
        "API NOT SUPPORTED",  // -27
        "NO SNAPSHOT AVAILABLE. THE AVATAR MUST BE DRESSED BEFORE THE GARMENT CAN BE TRANSFERED TO VANTRIX",
        "USER ACTION ONLY",
        "MATERIAL TYPE IS GROUP MATERIAL",
        nullptr,  // -23 has no text of its own
        "SET MATERIAL WRONG TYPE",
        "DEPRECATED FUNCTION",
        "INVALID IDENTIFIER",
        "SHAPE INCOMPLETE",
        "INVALID CONTEXT",
        "WRONG POINT TYPE",
        "OBJECT NOT FOUND",
        "USER DATA KEY INVALID",
        "POINT CREATION FAILED",
        "RENAMING FAILED",
        "SYMMETRY",
        "SIZE MISMATCH",
        "PARAMETER NOT FOUND",
        "EDGE POINTS METHOD",
        "OBJECT DELETION FAILED",
        "OBJECT CREATION FAILED",
        "GARMENT SIZE",
        "GARMENT ID MISMATCH",
        "INVALID GARMENT",
        "PARAMS INVALID",
        "INTERNAL ERROR",
        "UNDEFINED",  // -1
    };
    // The table runs from its first code up to -1.
    constexpr int32_t kFirstCode = -static_cast<int32_t>(texts.size());
    const char* text = nullptr;
    // The range check keeps the index within 0 to 26: -27 gives 0 and -22 gives 5. Zero, positive
    // codes and those below -27 leave the text null and, like -23, end as kUnknownReason.
    if (code >= kFirstCode && code <= -1) text = texts[static_cast<size_t>(code - kFirstCode)];
    return std::string("Export failed with error: ") + (text ? text : kUnknownReason);
}

// `reason` must not be null; there is no fallback text here.
std::string ImportFailedNotice(const char* reason) { return std::string("Import failed with error: ") + reason; }

}  // namespace vx
