// The settings page's reply "include-avatar:folder" is whatever the page sends.
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "settings/settings_reply.h"

// Splits the raw input bytes once and checks that the two parts account for the whole reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const vx::SettingsReply parts = vx::SplitSettingsReply(reply);
    if (reply.find(':') == std::string_view::npos) {
        VX_FUZZ_CHECK(parts.includeAvatar == reply && parts.folder == reply);
    } else {
        // No colon here forces the split at the first one: "true:C:/x" must give "true" and
        // "C:/x", the drive's colon kept.
        VX_FUZZ_CHECK(parts.includeAvatar.find(':') == std::string::npos);
        VX_FUZZ_CHECK(parts.includeAvatar + ":" + parts.folder == reply);
    }
    return 0;
}
