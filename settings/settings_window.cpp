#include "settings/settings_window.h"

#include "plugin/callbacks.h"
#include "plugin/guard.h"
#include "plugin/module_objects.h"
#include "settings/plugin_settings.h"
#include "settings/settings_reply.h"
#include "win/text.h"

#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

namespace vx {
namespace {

// Event kinds of the host's HTML window and the callback ids we register them under.
constexpr int32_t kPageReadyEvent = 4;
constexpr int32_t kPageReplyEvent = 2;
constexpr int32_t kSendSettingsId = 0;
constexpr int32_t kHandleReplyId = 1;

// A host that cannot open the window may leave the id untouched; no real id is this.
constexpr BwApiWindow kNoWindow = INT32_MIN;

bool IsExistingDirectory(const std::string& folder) {
    // Follows links; any error, not-found or other, reads as "not a directory".
    std::error_code ec;
    return std::filesystem::is_directory(Utf8Path(folder), ec);
}

int32_t SendSettings(BwApiWindow window) {
    const PluginSettings& settings = PluginSettings::Instance();
    std::string text = settings.GetIncludeAvatar();
    text += ':';
    text += settings.GetTexturesDir();
    BwApiWndHTMLMessageSend(window, text.c_str());
    return 0;
}

// 1 when the folder is refused and the page must try again, else 0.
int32_t HandleReply(BwApiWindow window, const std::string& reply) {
    if (reply.empty()) {
        BwApiWndHTMLClose(window);
        return 0;
    }
    const SettingsReply parts = SplitSettingsReply(reply);
    const PluginSettings& settings = PluginSettings::Instance();
    // The default folder is accepted before it exists: the renderer creates it.
    if (parts.folder != settings.GetDefaultTexturesDir() && !IsExistingDirectory(parts.folder)) {
        int32_t answer = 0;
        BwApiWndMessageBox("Textures directory must be an exisiting directory", 0, &answer);
        return 1;
    }
    settings.SaveSettings(parts.includeAvatar, parts.folder);
    BwApiWndHTMLClose(window);
    return 0;
}

}  // namespace

int32_t OpenSettingsWindow() {
    BwApiWindow window = kNoWindow;
    BwApiWndHTMLCreateUrl("/settings.html", "Vantrix Settings",
                          R"({"allow_resize": false,"enable_maximize": false,"enable_minimize": false})",
                          BwApiWndRect{660, 80, 500, 200}, &window);
    if (window == kNoWindow) return 0;
    TheSettingsWindow.windowId = window;
    BwApiWndHTMLEventRegister(window, kPageReadyEvent, &TheSettingsWindow, kSendSettingsId);
    BwApiWndHTMLEventRegister(window, kPageReplyEvent, &TheSettingsWindow, kHandleReplyId);
    return 0;
}

int32_t VStitcherSettings::Invoke(BwApiGarment, int32_t callbackId, const char* data) {
    return Guarded(1, [&]() -> int32_t {
        switch (callbackId) {
        case kSendSettingsId:
            return SendSettings(windowId);
        case kHandleReplyId:
            return HandleReply(windowId, data ? std::string(data) : std::string());
        default:
            return 0;
        }
    });
}

}  // namespace vx
