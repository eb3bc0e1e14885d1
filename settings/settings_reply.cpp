#include "settings/settings_reply.h"

namespace vx {

SettingsReply SplitSettingsReply(std::string_view reply) {
    // The include-avatar text holds no colon; a folder may (a drive letter), so split at the first.
    const size_t colon = reply.find(':');
    if (colon == std::string_view::npos) return {std::string(reply), std::string(reply)};
    return {std::string(reply.substr(0, colon)), std::string(reply.substr(colon + 1))};
}

}  // namespace vx
