#include "settings/settings_reply.h"

namespace vx {

SettingsReply SplitSettingsReply(std::string_view reply) {
    // The include-avatar text holds no colon; a folder may (a drive letter), so split at the first.
    const size_t colon = reply.find(':');
    if (colon == std::string_view::npos) return {std::string(reply), std::string(reply)};
    return {std::string(reply.substr(0, colon)), std::string(reply.substr(colon + 1))};
}

std::optional<std::string> BrowseRequestFolder(std::string_view reply) {
    if (reply.substr(0, kBrowsePrefix.size()) != kBrowsePrefix) return std::nullopt;
    return std::string(reply.substr(kBrowsePrefix.size()));
}

std::string BrowseAnswer(std::string_view folder) {
    std::string text(kBrowsePrefix);
    text += folder;
    return text;
}

bool IsPageAnswer(std::string_view text) {
    for (const std::string_view prefix : {kBrowsePrefix, kStatusPrefix, kOpenLogFolderPrefix})
        if (text.substr(0, prefix.size()) == prefix) return true;
    return false;
}

}  // namespace vx
