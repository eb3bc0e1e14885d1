#include "log/log.h"

#include "base/clock.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/renderer_versions.h"
#include "log/log_sink.h"
#include "lookup/installation_info.h"
#include "lookup/renderer_file_names.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace vx {

std::string NowTime() {
    static const int64_t first = SteadyNowMs();
    char milliseconds[8] = {};
    std::snprintf(milliseconds, sizeof milliseconds, ".%03ld", static_cast<long>((SteadyNowMs() - first) % 1000));
    return LocalTimeOfDay() + milliseconds;
}

namespace {

LogSink& ProcessLogSink() {
    // Never destroyed: at process exit the other threads were ended wherever
    // they were, perhaps inside a write holding the stream's lock. A dynamic
    // unload closes the file instead (CloseProcessLog).
    static LogSink& sink =
        *new LogSink([] { return InstallationInfo::Instance().GetResourceFolder(kLogFolderVersions); });
    return sink;
}

// Set once, before any statement of the process, and never changed after.
std::atomic<LogLineForwarder> TheLogForwarder{nullptr};

}  // namespace

FILE* Output2FILE::File() { return ProcessLogSink().File(); }

bool Output2FILE::Ready() { return TheLogForwarder.load(std::memory_order_acquire) || File(); }

void ForwardProcessLog(LogLineForwarder forward) noexcept { TheLogForwarder.store(forward, std::memory_order_release); }

std::optional<std::wstring> ProcessLogPath(InstallationSurvey& survey) {
    return Guarded(std::optional<std::wstring>(), [&]() -> std::optional<std::wstring> {
        // An open file wins over the survey, whose answer may have changed since it was opened.
        if (std::optional<std::wstring> open = ProcessLogSink().OpenPath()) return open;
        const std::optional<ChosenInstallation> found = survey.ResourceFolder(kLogFolderVersions);
        if (!found || !found->value || found->value->empty()) return std::nullopt;
        return JoinPath(*found->value, kTraceLogFileName);
    });
}

void CloseProcessLog() noexcept {
    Guarded([] { ProcessLogSink().Close(); });
}

void Output2FILE::Write(const std::string& text) {
    if (const LogLineForwarder forward = TheLogForwarder.load(std::memory_order_acquire)) return forward(text);
    ProcessLogSink().Write(text);
}

}  // namespace vx
