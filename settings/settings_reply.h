// The page's reply "include-avatar:folder", split at the first colon. Pure logic.
#pragma once

#include <string>
#include <string_view>

namespace vx {

struct SettingsReply {
    std::string includeAvatar;
    std::string folder;
};

// Without a colon, both parts are the whole text.
SettingsReply SplitSettingsReply(std::string_view reply);

}  // namespace vx
