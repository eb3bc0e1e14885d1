#include "handoff/import_job.h"

#include "base/detached_thread.h"
#include "base/file_system.h"
#include "base/guard.h"
#include "base/notices.h"
#include "base/renderer_versions.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "export/export_claims.h"
#include "handoff/recent_renders.h"
#include "hostapi/deferred_request.h"
#include "hostapi/message_box.h"
#include "livelink/find_model.h"
#include "livelink/scene_query.h"
#include "livelink/vantrixlive_loader.h"
#include "lookup/installation_info.h"
#include "settings/page_answer.h"
#include "settings/plugin_settings.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace vx {
namespace {

// What CreateProcessW takes: UTF-16 units, terminator included.
constexpr size_t kMaxCommandLine = 32767;

int64_t SteadyNowMs(void*) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(void*, uint32_t ms) { ::Sleep(ms); }

bool WaitUntilMs(void*, void* object, int64_t deadlineMs) {
    const int64_t left = std::clamp<int64_t>(deadlineMs - SteadyNowMs(nullptr), 0, INFINITE - 1);
    return ::WaitForSingleObject(object, static_cast<DWORD>(left)) == WAIT_OBJECT_0;
}

constexpr int64_t kImportBudgetMs = static_cast<int64_t>(kImportBudgetSeconds * 1000);

// The end of every job, however it ended.
void EndImportJob(const ImportJob& job) noexcept {
    // Each step on its own, so that one failing skips none of the others.
    // A file still held open by the renderer stays; one already gone is no error.
    Guarded([&] { RemoveFile(Utf8ToWide(job.filePath)); });
    // Only now may another render export to this path again.
    ReleaseExportFile(job.filePath);
    if (job.status == ImportStatus::Success) return;
    Guarded([&] {
        const std::string text = FailureText(job);
        const std::string identifier = PluginSettings::Instance().GetIdentifier();
        BwApiUpdateSessionFunctionRequest_v2(identifier.c_str(), kDeferredShowNotice, text.c_str());
    });
}

// A job in the Status view's recent renders, begun by the thread that starts
// the job, so that it is there as soon as the render command has returned.
// Best effort: a record that cannot be written changes nothing of the job.
struct RenderRecordStart {
    uint64_t id = 0;  // 0: not recorded
    int64_t startMs = 0;
};

RenderRecordStart BeginRenderRecord(const std::string& modelName) noexcept {
    RenderRecordStart record{0, SteadyNowMs(nullptr)};
    record.id = Guarded(uint64_t{0}, [&] {
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        char started[32];
        std::snprintf(started, sizeof started, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond);
        return TheRecentRenders().Begin(modelName, started, record.startMs);
    });
    return record;
}

void EndRenderRecord(const RenderRecordStart& record, JobOutcome outcome, int64_t ms, const char* reason) noexcept {
    if (record.id == 0) return;
    Guarded([&] { TheRecentRenders().End(record.id, outcome, ms / 1000, reason ? reason : ""); });
}

// Once the waiting is over, before the file is removed and the notice requested.
void EndRenderRecord(const RenderRecordStart& record, const ImportJob& job) noexcept {
    // The job's clock times the arrival; a failure is timed from the start.
    if (job.status == ImportStatus::Success && job.arrivedAfterMs >= 0)
        EndRenderRecord(record, JobOutcome::Arrived, job.arrivedAfterMs, nullptr);
    else
        EndRenderRecord(record, JobOutcome::Failed, SteadyNowMs(nullptr) - record.startMs, FailureReason(job));
}

void RunRecordedImportJob(std::string modelName, std::string filePath, const ImportClock& clock,
                          const RenderRecordStart& record) noexcept {
    ImportJob job{std::move(modelName), std::move(filePath), ImportStatus::Success};
    ScopeExit end([&job, &record]() noexcept {
        EndRenderRecord(record, job);
        EndImportJob(job);
    });
    // Whatever broke, no poll confirmed the model. An exception leaving a
    // thread's body would end the host's process.
    if (!Guarded([&] { WaitForImport(job, clock); }) && job.status == ImportStatus::Success)
        job.status = ImportStatus::ImportFailed;
}

}  // namespace

ImportClock RealImportClock() { return {SteadyNowMs, SleepMs, WaitUntilMs, nullptr}; }

void RunImportJob(std::string modelName, std::string filePath) noexcept {
    RunImportJob(std::move(modelName), std::move(filePath), RealImportClock());
}

void RunImportJob(std::string modelName, std::string filePath, const ImportClock& clock) noexcept {
    const RenderRecordStart record = BeginRenderRecord(modelName);
    RunRecordedImportJob(std::move(modelName), std::move(filePath), clock, record);
}

void WaitForImport(ImportJob& job) { WaitForImport(job, RealImportClock()); }

void WaitForImport(ImportJob& job, const ImportClock& clock) {
    const std::optional<std::wstring> exe = InstallationInfo::Instance().GetBinName(kExecutableVersions);
    if (!exe) {
        job.status = ImportStatus::InstallationNotFound;
        return;
    }
    const std::optional<uint32_t> pid = LaunchRenderer(job, *exe);
    if (!pid) {
        job.status = ImportStatus::CreateProcessFailed;
        return;
    }
    const int64_t start = clock.nowMs(clock.context);
    const int64_t spent = start + kImportBudgetMs;
    int64_t elapsed = 0;
    int64_t pollStart = start;
    bool confirmed = false;
    // The first poll comes at once; the pause follows every poll, the confirming one too.
    while (kImportBudgetSeconds > static_cast<double>(elapsed) && !confirmed) {
        // Whatever the library does, no poll outlasts its deadline, so the job ends near its budget.
        confirmed = IsModelLoaded(job, *pid, clock, std::max(spent, pollStart + kPollLeastMs));
        const int64_t now = clock.nowMs(clock.context);
        if (confirmed) job.arrivedAfterMs = now - start;
        elapsed = (now - start) / 1000;
        pollStart = now + kPollPauseMs;
        clock.pauseMs(clock.context, kPollPauseMs);
    }
    if (!confirmed) job.status = ImportStatus::ImportFailed;
}

std::optional<uint32_t> LaunchRenderer(const ImportJob& job, const std::wstring& exe) {
    const std::wstring file = Utf8ToWide(job.filePath);
    // A quote inside either path would change what the command line names.
    if (exe.find(L'"') != std::wstring::npos || file.find(L'"') != std::wstring::npos) return std::nullopt;
    std::wstring commandLine = L"\"" + exe + L"\" -import \"" + file + L"\"";
    // Refused rather than cut: a shortened line would name another file.
    if (commandLine.size() + 1 > kMaxCommandLine) return std::nullopt;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueProcessInformation process;
    // No handles are inherited: the renderer takes its file by name, and any
    // inheritable handle the host has open (a file being written, say) would
    // otherwise stay open in the renderer for its whole life.
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, process.put()))
        return std::nullopt;
    // Nothing here waits for the renderer: both handles close on the way out.
    return process->dwProcessId;
}

bool IsModelLoaded(const ImportJob& job, uint32_t pid, const ImportClock& clock, int64_t deadlineMs) {
    // One lock from the connect to the copy of the reply: another job's connect
    // must not fall between this job's connect and the reply it reads. A call
    // stuck in the library keeps it, and this poll then gives up at its deadline.
    if (!LiveLinkLock().TryLockBy([&](HANDLE free) { return clock.waitUntil(clock.context, free, deadlineMs); }))
        return false;
    const auto [lowest, highest] = kLiveLinkVersions;
    const std::shared_ptr<SceneQuery> query =
        StartSceneQuery(LiveLinkLock().HandOver(), lowest, highest, static_cast<int64_t>(pid));
    // Given up on, the thread keeps the record and the lock until its calls return.
    if (!query || !clock.waitUntil(clock.context, query->reply.event(), deadlineMs)) return false;
    std::optional<std::optional<std::string>> reply = query->reply.Take();
    // The parse runs on the job's own copy, so no other job waits for it.
    return reply && *reply &&
           ReplyHoldsModel(std::move(**reply), job.modelName, model_search_depth(kModelSearchVersion));
}

const char* FailureReason(const ImportJob& job) {
    switch (job.status) {
    case ImportStatus::InstallationNotFound: return kInstallationNotFoundReason;
    case ImportStatus::CreateProcessFailed: return kCreateProcessFailedReason;
    case ImportStatus::ImportFailed: return kImportFailedReason;
    default: return kUnknownReason;
    }
}

std::string FailureText(const ImportJob& job) { return ImportFailedNotice(FailureReason(job)); }

bool StartImportWorker(std::string modelName, std::string filePath) {
    const RenderRecordStart record = BeginRenderRecord(modelName);
    // The render command says so in the notice of its own.
    const auto notStarted = [&record] {
        EndRenderRecord(record, JobOutcome::Failed, 0, kWorkerNotStartedReason);
        return false;
    };
    // The thread holds the module until its last instruction, so the host may
    // unload the plug-in while the job runs.
    const bool started = StartDetachedThread(
        [modelName = std::move(modelName), filePath = std::move(filePath), record]() mutable noexcept {
            RunRecordedImportJob(std::move(modelName), std::move(filePath), RealImportClock(), record);
        });
    return started || notStarted();
}

int32_t VStitcherImportErrorHandler::Invoke(BwApiGarment, int32_t, const char* data) {
    if (settingsWindow)
        if (const std::optional<int32_t> delivered = DeliverPageAnswer(*settingsWindow, data)) return *delivered;
    int32_t answer = 0;
    BwApiWndMessageBox(data ? data : "", kMessageBoxNotice, &answer);
    return 1;
}

}  // namespace vx
