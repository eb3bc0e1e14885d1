#include "window/settings_window.h"

#include "base/file_system.h"
#include "base/notices.h"
#include "base/path_append.h"
#include "base/text.h"
#include "hostapi/html_window.h"
#include "hostapi/message_box.h"
#include "settings/plugin_settings.h"
#include "window/page_requests.h"
#include "window/settings_reply.h"
#include "window/settings_window_names.h"

#include <climits>
#include <string>

namespace vx {
namespace {

// The callback ids we register the window's events under, each with the
// session the window was opened in: a host that kept its pointers over a
// reload still calls us with an earlier window's events.
constexpr int32_t kSendSettingsId = 0;
constexpr int32_t kHandleReplyId = 1;

int32_t EventId(uint32_t session, int32_t event) { return static_cast<int32_t>(session % (1u << 30) * 2) + event; }

// A host that cannot open the window may leave the id untouched; no real id is this.
constexpr BwApiWindow kNoWindow = INT32_MIN;

bool IsExistingDirectory(const std::string& folder) {
    // Follows links; any error, not-found or other, reads as "not a directory".
    return IsDirectory(Utf8ToWide(folder));
}

int32_t SendSettings(BwApiWindow window) VX_REQUIRES(TheHostThread) {
    // Both from one look into each key, as the render command reads them.
    const RenderSettings stored = PluginSettings::Instance().GetRenderSettings();
    std::string text = stored.includeAvatar;
    text += ':';
    text += stored.texturesDir;
    BwApiWndHTMLMessageSend(window, text.c_str());
    return 0;
}

void CloseWindow(VStitcherSettings& self) VX_REQUIRES(TheHostThread) {
    BwApiWndHTMLClose(self.windowId);
    self.windowOpen = false;
}

// The page holds back its Save after a reply until it hears from us again.
int32_t TryAgain(const VStitcherSettings& self, const char* notice) VX_REQUIRES(TheHostThread) {
    ShowNotice(notice);
    SendSettings(self.windowId);
    return 1;
}

// 1 when the reply is refused or cannot be stored and the page must try again, else 0.
int32_t HandleReply(VStitcherSettings& self, const std::string& reply) VX_REQUIRES(TheHostThread) {
    if (reply.empty()) {
        CloseWindow(self);
        return 0;
    }
    const std::optional<SettingsReply> read = ReadSettingsReply(reply);
    if (!read) return TryAgain(self, kNoTexturesFolderNotice);
    const SettingsReply& parts = *read;
    const PluginSettings& settings = PluginSettings::Instance();
    const std::string defaultFolder = settings.GetDefaultTexturesDir();
    // With no default to fall back on, an empty folder stores "no folder", so
    // the avatar choice can be saved alone; the render command then says
    // there is no folder. A relative folder would be resolved against
    // whatever the host's current folder is at export time; the render
    // command checks the folder with the same IsPlainFolder. The default
    // folder is accepted before it exists: the renderer creates it.
    const bool noFolder = parts.folder.empty() && defaultFolder.empty();
    const bool usable = noFolder || (IsPlainFolder(parts.folder) &&
                                     (parts.folder == defaultFolder || IsExistingDirectory(parts.folder)));
    if (!usable) return TryAgain(self, kNoTexturesFolderNotice);
    if (!settings.SaveSettings(parts.includeAvatar, parts.folder)) return TryAgain(self, kSettingsNotSavedNotice);
    CloseWindow(self);
    return 0;
}

}  // namespace

bool RequestTurn::Take(uint32_t session) noexcept {
    const uint64_t mine = uint64_t{session} + 1;
    uint64_t seen = holder_.load();
    do {
        if (seen == mine) return false;
    } while (!holder_.compare_exchange_weak(seen, mine));
    return true;
}

void RequestTurn::Give(uint32_t session) noexcept {
    uint64_t mine = uint64_t{session} + 1;
    holder_.compare_exchange_strong(mine, 0);
}

void BeginSettingsSession(VStitcherSettings& self) {
    ++self.session;
    self.windowId = 0;
    self.windowOpen = false;
}

int32_t OpenSettingsWindow(VStitcherSettings& self) {
    // One settings window at a time: its events all reach this one object,
    // which could not tell an earlier window's replies from the new one's.
    if (self.windowOpen) CloseWindow(self);
    BwApiWindow window = kNoWindow;
    BwApiWndHTMLCreateUrl(kSettingsPageUrl, kSettingsWindowTitle, kSettingsWindowOptions, kSettingsWindowRect, &window);
    if (window == kNoWindow) return 0;
    self.windowId = window;
    self.windowOpen = true;
    BwApiWndHTMLEventRegister(window, kHtmlEventPageReady, &self.callback, EventId(self.session, kSendSettingsId));
    BwApiWndHTMLEventRegister(window, kHtmlEventPageMessage, &self.callback, EventId(self.session, kHandleReplyId));
    return 0;
}

int32_t VStitcherSettings::Invoke(BwApiGarment, int32_t callbackId, const char* data) {
    // Any other id, an earlier session's window's too, changes nothing.
    if (callbackId == EventId(session, kSendSettingsId)) return SendSettings(windowId);
    if (callbackId != EventId(session, kHandleReplyId)) return 0;
    // Cancel is an empty text; a message with no data at all is none of the
    // page's and changes nothing.
    if (!data) return 0;
    const std::string text(data);
    if (const PageRequest* request = FindPageRequest(text)) return AskPageRequest(*this, *request, text);
    return HandleReply(*this, text);
}

}  // namespace vx
