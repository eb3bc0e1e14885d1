#include "window/status_requests.h"

#include "base/notices.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "window/folder_opener.h"
#include "window/page_answer.h"
#include "window/settings_reply.h"

#include <string>

namespace vx {
namespace {

std::string Prefixed(std::string_view prefix, std::string_view text) {
    std::string message(prefix);
    message += text;
    return message;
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
    const bool request = (text == kStatusPrefix && window.statusAnswer) || text == kOpenLogFolderPrefix;
    // A page saved or cancelled meanwhile has no one to read the answer.
    if (request && !window.windowOpen) return 0;
    if (text == kStatusPrefix && window.statusAnswer) {
        // The registry and the files it names may be slow (a share that has
        // gone away); one thread at a time, whose answer serves every request
        // made meanwhile, since the page takes an answer whenever it comes.
        if (!window.statusAsked.Take(window.session)) return 0;
        AnswerFromOwnThread(
            window, window.statusAsked, [answer = window.statusAnswer] { return Prefixed(kStatusPrefix, answer()); },
            Prefixed(kStatusPrefix, kStatusUnavailableJson), PageWorkThread::PoolWorker);
        return 0;
    }
    if (text == kOpenLogFolderPrefix) {
        // The page asks once until answered; a request while a folder is still
        // being opened shares that answer, rather than opening a second window.
        if (!window.logFolderAsked.Take(window.session)) return 0;
        AnswerFromOwnThread(
            window, window.logFolderAsked,
            [] { return Prefixed(kOpenLogFolderPrefix, OpenLogFolder().value_or(std::string())); },
            Prefixed(kOpenLogFolderPrefix, kLogFolderNotOpenedReason), PageWorkThread::OwnThread);
        return 0;
    }
    return std::nullopt;
}

}  // namespace vx
