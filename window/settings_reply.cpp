#include "window/settings_reply.h"

namespace vx {

std::optional<SettingsReply> ReadSettingsReply(std::string_view reply) {
    // The include-avatar text holds no colon; a folder may (a drive letter), so split at the first.
    const size_t colon = reply.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view avatar = reply.substr(0, colon);
    if (avatar != "true" && avatar != "false") return std::nullopt;
    return SettingsReply{std::string(avatar), std::string(reply.substr(colon + 1))};
}

}  // namespace vx
