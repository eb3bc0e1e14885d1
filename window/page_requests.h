// The settings page's requests, one row of one table each: the name the page
// sends, the work that makes its answer, its answer when the work fails, and
// the thread it runs on. The host's thread only hands them off
// (window/page_answer.h); docs/page-protocol.md lists the same rows.
#pragma once

#include "window/page_answer.h"
#include "window/settings_window.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vx {

// What the host's thread hands a request's work: what the page sent after
// the name, and the host's window active then, which owns any window the work shows.
struct PageAsk {
    std::string argument;
    HWND owner = nullptr;
};

// What the answer says after the request's name. May wait: it runs on the request's own thread.
using PageRequestWork = std::string (*)(const PageAsk& ask);

struct PageRequest {
    std::string_view name;  // "browse:|"; the page's text is the name alone unless it takesArgument
    bool takesArgument;     // what follows the name is the work's argument
    // A page saved or cancelled meanwhile has no one to read the answer: nothing is started.
    bool onlyForOpenWindow;
    // Asked again while its thread runs: sent at once after the name, or,
    // with none, the coming answer serves this request too.
    std::optional<std::string_view> busyAnswer;
    std::string_view failureAnswer;  // after the name, when the work throws or its thread cannot start
    PageWorkThread thread;
    PageRequestWork work;
};

// The table, in the order of VStitcherSettings::turns.
std::span<const PageRequest> PageRequests();

// The row `text` asks for; nothing for any other text (a settings reply).
const PageRequest* FindPageRequest(std::string_view text);

// Hands off the request `text` (of `request`'s row) and gives Invoke's result.
int32_t AskPageRequest(VStitcherSettings& window, const PageRequest& request, std::string_view text)
    VX_REQUIRES(TheHostThread);

// Puts in the work of the row named `name`, for tests that make the answer
// themselves; returns the one it replaces (null: no such row).
PageRequestWork SetPageRequestWork(std::string_view name, PageRequestWork work);

// Opens the folder of the trace log in Explorer when it is an existing
// folder; nothing when it was opened, else why not. Waits for the shell's
// answer, so never on the host's thread.
std::optional<std::string> OpenLogFolder();

}  // namespace vx
