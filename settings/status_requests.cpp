#include "settings/status_requests.h"

#include "base/notices.h"
#include "hostapi/html_window.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "settings/folder_opener.h"
#include "settings/settings_reply.h"

#include <string>

namespace vx {
namespace {

void Answer(const VStitcherSettings& window, std::string_view prefix, std::string_view text) {
    // A page saved or cancelled meanwhile has no one to read it.
    if (!window.windowOpen) return;
    std::string message(prefix);
    message += text;
    BwApiWndHTMLMessageSend(window.windowId, message.c_str());
}

}  // namespace

std::optional<std::string> OpenLogFolder() {
    InstallationSurvey survey;
    const std::optional<std::wstring> log = ProcessLogPath(survey);
    if (!log) return std::string(kLogFolderUnknownReason);
    // The log is always "sceneapi.log" joined to its folder by one backslash.
    return ShowFolderInExplorer(log->substr(0, log->rfind(L'\\')));
}

std::optional<int32_t> HandleStatusRequest(VStitcherSettings& window, std::string_view text) {
    if (text == kStatusPrefix && window.statusAnswer) {
        Answer(window, kStatusPrefix, window.statusAnswer());
        return 0;
    }
    if (text == kOpenLogFolderPrefix) {
        Answer(window, kOpenLogFolderPrefix, OpenLogFolder().value_or(std::string()));
        return 0;
    }
    return std::nullopt;
}

}  // namespace vx
