// The settings page's reply "include-avatar:folder" is whatever the page sends.
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/check.h"
#include "window/settings_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::optional<vx::SettingsReply> parts = vx::ReadSettingsReply(reply);
    // Exactly the replies that start "true:" or "false:" are read, and read whole.
    const bool wellFormed = reply.substr(0, 5) == "true:" || reply.substr(0, 6) == "false:";
    VX_FUZZ_CHECK(parts.has_value() == wellFormed);
    if (parts) {
        VX_FUZZ_CHECK(parts->includeAvatar == "true" || parts->includeAvatar == "false");
        VX_FUZZ_CHECK(parts->includeAvatar + ":" + parts->folder == reply);
    }
    return 0;
}
