#include "window/page_requests.h"

#include "base/file_system.h"
#include "base/notices.h"
#include "base/path_append.h"
#include "base/text.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "window/folder_opener.h"
#include "window/folder_picker.h"
#include "window/settings_reply.h"
#include "window/status_report.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace vx {
namespace {

// The picker is modal and the designer may take their time: it runs on a
// thread of the plug-in's own (its apartment and COM's hidden window go with
// that thread), owned by the host's active window. The field's folder is
// looked at there too, since it may lie on a share that has gone away.
std::string PickFromField(const PageAsk& ask) {
    // Only a folder that names one place on disk is a place to start from.
    std::wstring start;
    if (IsAbsoluteFolder(ask.argument) && IsDirectory(Utf8ToWide(ask.argument))) {
        start = Utf8ToWide(ask.argument);
        std::replace(start.begin(), start.end(), L'/', L'\\');
    }
    const FolderPick pick = PickFolder(ask.owner, start);
    switch (pick.outcome) {
    case PickOutcome::Chosen: return WideToUtf8(pick.folder);
    case PickOutcome::NoneChosen: return {};
    case PickOutcome::NotShown: break;
    }
    return std::string(kBrowseNotShownAnswer.substr(kBrowsePrefix.size()));
}

// The registry and the files it names may be slow (a share that has gone away).
std::string GatherStatusJson(const PageAsk&) { return StatusAnswerJson(); }

std::string OpenTheLogFolder(const PageAsk&) { return OpenLogFolder().value_or(std::string()); }

// The page waits for an answer before it asks again. A Browse… while the
// picker is up gets a bare answer, which changes nothing and lets it ask once
// the picker has gone; a status or Open log folder request made meanwhile
// shares the answer that is coming, rather than opening a second window.
constexpr std::array<PageRequest, kPageRequestCount> kPageRequests{{
    {kBrowsePrefix, true, false, "", kBrowseNotShownAnswer.substr(kBrowsePrefix.size()), PageWorkThread::OwnThread,
     &PickFromField},
    {kStatusPrefix, false, true, std::nullopt, kStatusUnavailableJson, PageWorkThread::PoolWorker, &GatherStatusJson},
    {kOpenLogFolderPrefix, false, true, std::nullopt, kLogFolderNotOpenedReason, PageWorkThread::OwnThread,
     &OpenTheLogFolder},
}};

// A row left out would be an empty one, named like Cancel's empty text.
static_assert(std::ranges::none_of(kPageRequests, [](const PageRequest& row) { return row.name.empty(); }),
              "a row for each of VStitcherSettings::turns");

// A test's work in place of a row's own; null: the row's.
std::array<std::atomic<PageRequestWork>, kPageRequestCount> TheReplacedWork{};

size_t RowOf(const PageRequest& request) { return static_cast<size_t>(&request - kPageRequests.data()); }

std::string Prefixed(std::string_view name, std::string_view text) {
    std::string message(name);
    message += text;
    return message;
}

}  // namespace

std::span<const PageRequest> PageRequests() { return kPageRequests; }

const PageRequest* FindPageRequest(std::string_view text) {
    for (const PageRequest& request : kPageRequests) {
        const bool named =
            request.takesArgument ? text.substr(0, request.name.size()) == request.name : text == request.name;
        if (named) return &request;
    }
    return nullptr;
}

int32_t AskPageRequest(VStitcherSettings& window, const PageRequest& request, std::string_view text) {
    if (request.onlyForOpenWindow && !window.windowOpen) return 0;
    const size_t row = RowOf(request);
    RequestTurn& turn = window.turns[row];
    if (!turn.Take(window.session)) {
        if (request.busyAnswer) SendToOpenWindow(window, Prefixed(request.name, *request.busyAnswer));
        return 0;
    }
    // The page may be saved, cancelled or replaced while the work runs: the
    // window open when it answers gets the answer (window/page_answer.h).
    PageAsk ask{std::string(text.substr(request.name.size())), ActiveWindow()};
    const PageRequestWork replaced = TheReplacedWork[row].load();
    const PageRequestWork work = replaced ? replaced : request.work;
    AnswerFromOwnThread(
        window, turn, [name = request.name, work, ask = std::move(ask)] { return Prefixed(name, work(ask)); },
        Prefixed(request.name, request.failureAnswer), request.thread);
    return 0;
}

PageRequestWork SetPageRequestWork(std::string_view name, PageRequestWork work) {
    for (const PageRequest& request : kPageRequests)
        if (request.name == name) return TheReplacedWork[RowOf(request)].exchange(work);
    return nullptr;
}

std::optional<std::string> OpenLogFolder() {
    InstallationSurvey survey;
    const std::optional<std::wstring> log = ProcessLogPath(survey);
    if (!log) return std::string(kLogFolderUnknownReason);
    // The log is always "sceneapi.log" joined to its folder by one backslash.
    return ShowFolderInExplorer(log->substr(0, log->rfind(L'\\')));
}

}  // namespace vx
