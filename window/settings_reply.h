// The texts the settings page and the plug-in exchange. Pure logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct SettingsReply {
    std::string includeAvatar;
    std::string folder;
};

// The page's reply "include-avatar:folder": "true:" or "false:" and the folder.
// Nothing for any other text: the include-avatar part goes into the export
// request as a JSON literal, so "TRUE", or "true" after a byte-order mark,
// would break it.
std::optional<SettingsReply> ReadSettingsReply(std::string_view reply);

// The page asks for the folder picker with this prefix and the folder in its
// field; the plug-in answers with the same prefix and the chosen folder, or
// the bare prefix when nothing was chosen. A settings reply always starts
// "true:" or "false:" (or is empty), so no reply a page has ever sent reads
// as a request; and as no Windows path holds "|", a plug-in that predates the
// request refuses it as a folder instead of storing it.
inline constexpr std::string_view kBrowsePrefix = "browse:|";

// The answer when no picker could be shown: the prefix and a "|", which no
// folder holds, so that the page says so instead of hearing "nothing chosen".
inline constexpr std::string_view kBrowseNotShownAnswer = "browse:||";

// The Status view asks with these texts alone, made like the browse request.
// The plug-in answers the first with the same prefix and the status as JSON;
// the second, which asks for the trace log's folder in Explorer, with the bare
// prefix when it was opened, else the prefix and why not.
inline constexpr std::string_view kStatusPrefix = "status:|";
inline constexpr std::string_view kOpenLogFolderPrefix = "open-log-folder:|";

// The status answer's JSON when the status could not be gathered: it names
// none of the facts, so the page cannot read it as "nothing installed".
inline constexpr std::string_view kStatusUnavailableJson = R"({"error":"the plug-in could not gather it"})";

}  // namespace vx
