#include "handoff/import_job.h"

#include "base/clock.h"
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
#include "livelink/find_model.h"
#include "livelink/live_link_helper.h"
#include "log/log.h"
#include "lookup/installation_info.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

// What CreateProcessW takes: UTF-16 units, terminator included.
constexpr size_t kMaxCommandLine = 32767;

int64_t ClockNowMs(void*) { return SteadyNowMs(); }

bool PauseUnlessSignalled(void*, void* object, uint32_t ms) {
    if (!object) {
        ::Sleep(ms);
        return false;
    }
    return ::WaitForSingleObject(object, ms) == WAIT_OBJECT_0;
}

int WaitAnyUntilMs(void*, void* const* objects, uint32_t count, int64_t deadlineMs) {
    const int64_t left = std::clamp<int64_t>(deadlineMs - SteadyNowMs(), 0, INFINITE - 1);
    const DWORD waited = ::WaitForMultipleObjects(count, objects, FALSE, static_cast<DWORD>(left));
    return waited < WAIT_OBJECT_0 + count ? static_cast<int>(waited - WAIT_OBJECT_0) : -1;
}

constexpr int64_t kImportBudgetMs = static_cast<int64_t>(kImportBudgetSeconds * 1000);

uint64_t FileTimeTicks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The ended process's exit code, and how long it ran by its own times; the
// job's clock from the launch when those cannot be read.
RendererExit HowItEnded(HANDLE process, int64_t sinceLaunchMs) {
    RendererExit ended{sinceLaunchMs, 0};
    DWORD code = 0;
    if (::GetExitCodeProcess(process, &code)) ended.exitCode = code;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::GetProcessTimes(process, &created, &exited, &kernel, &user) &&
        FileTimeTicks(exited) >= FileTimeTicks(created) && FileTimeTicks(exited) != 0)
        ended.afterMs = static_cast<int64_t>((FileTimeTicks(exited) - FileTimeTicks(created)) / 10'000);
    return ended;
}

// Removes the job's file, trying again while the renderer may still hold it,
// until the budget is spent; one already gone is no error. False when it stays.
bool RemoveJobFile(const ImportJob& job, const ImportClock& clock) noexcept {
    return Guarded(false, [&] {
        const std::wstring path = Utf8ToWide(job.filePath);
        for (;;) {
            if (RemoveFile(path)) return true;
            if (clock.nowMs(clock.context) >= job.budgetEndsMs) return false;
            clock.pauseMs(clock.context, nullptr, kRemovalRetryMs);
        }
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
    RenderRecordStart record{0, SteadyNowMs()};
    record.id =
        Guarded(uint64_t{0}, [&] { return TheRecentRenders().Begin(modelName, LocalDateTime(), record.startMs); });
    return record;
}

void EndRenderRecord(const RenderRecordStart& record, JobOutcome outcome, int64_t ms, const char* reason,
                     const std::optional<RendererExit>& rendererExit = std::nullopt,
                     std::optional<uint32_t> helperExit = std::nullopt) noexcept {
    if (record.id == 0) return;
    Guarded(
        [&] { TheRecentRenders().End(record.id, outcome, ms / 1000, reason ? reason : "", rendererExit, helperExit); });
}

// Once the waiting is over, before the file is removed and the notice requested.
void EndRenderRecord(const RenderRecordStart& record, const ImportJob& job) noexcept {
    // The job's clock times the arrival; a failure is timed from the start.
    if (job.status == ImportStatus::Success && job.arrivedAfterMs >= 0)
        EndRenderRecord(record, JobOutcome::Arrived, job.arrivedAfterMs, nullptr);
    else
        EndRenderRecord(record, JobOutcome::Failed, SteadyNowMs() - record.startMs, FailureReason(job),
                        job.rendererExit, job.helperExit);
}

// The full image path of a running process; empty when it cannot be read.
std::wstring ImagePath(DWORD pid) {
    const UniqueHandleKernel process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    std::wstring path(kMaxCommandLine, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) return {};
    path.resize(length);
    return path;
}

// The other running processes of the program at `exe` (the same full image
// path, in any letter case): where a single-instance renderer hands its file.
std::vector<uint32_t> OtherProcessesOf(const std::wstring& exe, uint32_t except) {
    std::vector<uint32_t> pids;
    const UniqueHandleKernel snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return pids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == except || entry.th32ProcessID == 0) continue;
        const std::wstring image = ImagePath(entry.th32ProcessID);
        if (!image.empty() && ::CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), exe.c_str(),
                                                     static_cast<int>(exe.size()), TRUE) == CSTR_EQUAL)
            pids.push_back(entry.th32ProcessID);
    }
    return pids;
}

std::string PidList(const std::vector<uint32_t>& pids) {
    std::string list;
    for (const uint32_t pid : pids) list += (list.empty() ? "" : ", ") + std::to_string(pid);
    return list;
}

// The started renderer ended with 0 and handed the file to `pids`: polls them
// until one confirms the model or the budget is spent. True when it ended the
// job (confirmed, or a failure of its own set in job.status).
bool FollowHandOff(ImportJob& job, std::vector<uint32_t> pids, const std::wstring& exe, uint32_t launched,
                   const ImportClock& clock, int64_t start) {
    FILE_LOG(logDEBUG4) << "Vantrix " << launched << " exited with 0 and handed the model \"" << job.modelName
                        << "\" on: following Vantrix " << PidList(pids);
    for (;;) {
        for (const uint32_t pid : pids) {
            const int64_t pollStart = clock.nowMs(clock.context);
            const PollResult poll =
                IsModelLoaded(job, pid, clock, std::max(job.budgetEndsMs, pollStart + kPollLeastMs));
            if (poll.answer == PollAnswer::Confirmed) {
                job.arrivedAfterMs = clock.nowMs(clock.context) - start;
                return true;
            }
            if (poll.answer == PollAnswer::HelperFailed) {
                job.status = ImportStatus::LiveLinkFailed;
                job.helperExit = poll.helperExit;
                return true;
            }
            if (poll.answer == PollAnswer::Unanswered) {
                job.status = ImportStatus::LiveLinkNotResponding;
                return true;
            }
        }
        if (clock.nowMs(clock.context) >= job.budgetEndsMs) break;
        clock.pauseMs(clock.context, nullptr, kPollPauseMs);
        if (clock.nowMs(clock.context) >= job.budgetEndsMs) break;
        std::vector<uint32_t> now = OtherProcessesOf(exe, launched);
        if (now.empty()) return false;  // those closed too
        if (now != pids) {
            FILE_LOG(logDEBUG4) << "following Vantrix " << PidList(now) << " now";
        }
        pids = std::move(now);
    }
    job.status = ImportStatus::ImportFailed;
    return true;
}

// The end of every job, however it ended. Each step on its own, so that one
// failing skips none of the others.
void EndImportJob(const ImportJob& job, const ImportClock& clock, const RenderRecordStart& record) noexcept {
    EndRenderRecord(record, job);
    const bool removed = Guarded(false, [&] { return RemoveFile(Utf8ToWide(job.filePath)); });
    // The notice does not wait for the file: a renderer that still reads it is no failure of the job's.
    if (job.status != ImportStatus::Success)
        Guarded([&] { PostDeferredMessage({DeferredKind::Notice, 0, FailureText(job)}); });
    if (!removed && !RemoveJobFile(job, clock)) {
        FILE_LOG(logWARNING) << "The file of \"" << job.modelName << "\" could not be removed and was left at "
                             << job.filePath;
        if (record.id != 0) Guarded([&] { TheRecentRenders().LeftFile(record.id, job.filePath); });
    }
    // Only now may another render export to this path again.
    ReleaseExportFile(job.filePath);
}

void RunRecordedImportJob(std::string modelName, std::string filePath, const ImportClock& clock,
                          const RenderRecordStart& record) noexcept {
    ImportJob job{std::move(modelName), std::move(filePath), ImportStatus::Success};
    ScopeExit end([&job, &clock, &record]() noexcept { EndImportJob(job, clock, record); });
    // Whatever broke, no poll confirmed the model. An exception leaving a
    // thread's body would end the host's process.
    if (!Guarded([&] { WaitForImport(job, clock); }) && job.status == ImportStatus::Success)
        job.status = ImportStatus::ImportFailed;
}

}  // namespace

ImportClock RealImportClock() { return {ClockNowMs, PauseUnlessSignalled, WaitAnyUntilMs, nullptr}; }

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
    const std::optional<LaunchedRenderer> renderer = LaunchRenderer(job, *exe);
    if (!renderer) {
        job.status = ImportStatus::CreateProcessFailed;
        return;
    }
    const int64_t start = clock.nowMs(clock.context);
    const int64_t spent = start + kImportBudgetMs;
    job.budgetEndsMs = spent;
    int64_t pollStart = start;
    PollResult poll;
    bool ended = false;  // the renderer's process
    // The first poll comes at once; the pause follows every poll, the confirming
    // one too, and ends early when the renderer does. After that, one more poll.
    for (;;) {
        // Whatever the library does, no poll outlasts its deadline, so the job ends near its budget.
        const int64_t deadline = ended ? pollStart + kPollLeastMs : std::max(spent, pollStart + kPollLeastMs);
        poll = IsModelLoaded(job, renderer->pid, clock, deadline);
        const int64_t now = clock.nowMs(clock.context);
        if (poll.answer == PollAnswer::Confirmed) job.arrivedAfterMs = now - start;
        const int64_t elapsed = (now - start) / 1000;
        // No answer comes by waiting any longer.
        if (ended || poll.answer == PollAnswer::Unanswered || poll.answer == PollAnswer::HelperFailed) break;
        ended = clock.pauseMs(clock.context, renderer->process.get(), kPollPauseMs);
        if (poll.answer == PollAnswer::Confirmed) break;
        if (!ended && !(kImportBudgetSeconds > static_cast<double>(elapsed))) break;
        pollStart = ended ? now : now + kPollPauseMs;
    }
    if (poll.answer == PollAnswer::Confirmed) return;
    // The live link itself failed: whatever the renderer does, no poll can tell.
    if (poll.answer == PollAnswer::HelperFailed) {
        job.status = ImportStatus::LiveLinkFailed;
        job.helperExit = poll.helperExit;
        return;
    }
    // Whether it ended is told by the process itself: also while a poll waited.
    if (ended || ::WaitForSingleObject(renderer->process.get(), 0) == WAIT_OBJECT_0) {
        const RendererExit exit = HowItEnded(renderer->process.get(), clock.nowMs(clock.context) - start);
        // A single-instance renderer passes the file to the one already running and exits 0.
        if (exit.exitCode == 0)
            if (std::vector<uint32_t> others = OtherProcessesOf(*exe, renderer->pid); !others.empty())
                if (FollowHandOff(job, std::move(others), *exe, renderer->pid, clock, start)) return;
        job.status = ImportStatus::RendererClosed;
        job.rendererExit = HowItEnded(renderer->process.get(), clock.nowMs(clock.context) - start);
        FILE_LOG(logWARNING) << "Vantrix " << renderer->pid << " closed after " << job.rendererExit->afterMs
                             << " ms with exit code " << job.rendererExit->exitCode << ", before the model \""
                             << job.modelName << "\" arrived";
    } else {
        job.status =
            poll.answer == PollAnswer::Unanswered ? ImportStatus::LiveLinkNotResponding : ImportStatus::ImportFailed;
    }
}

std::optional<LaunchedRenderer> LaunchRenderer(const ImportJob& job, const std::wstring& exe) {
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
    // Kept only to tell whether and how it has ended; both full handles close on the way out.
    LaunchedRenderer launched{process->dwProcessId, {}};
    HANDLE limited = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), process->hProcess, ::GetCurrentProcess(), &limited,
                          SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
        launched.process.reset(limited);
    return launched;
}

PollResult IsModelLoaded(const ImportJob& job, uint32_t pid, const ImportClock& clock, int64_t deadlineMs) {
    // The helper holds the live-link lock from the connect to the copy of the
    // reply, so no other job's connect falls between this job's connect and
    // the reply it reads.
    const auto [lowest, highest] = kLiveLinkVersions;
    HelperAnswer answer = AskHelperForScene({lowest, highest, static_cast<int64_t>(pid)},
                                            DeadlineWait{clock.waitAny, clock.context}, deadlineMs);
    switch (answer.outcome) {
    case HelperOutcome::Unanswered: return {PollAnswer::Unanswered, std::nullopt};
    case HelperOutcome::Failed: return {PollAnswer::HelperFailed, answer.exitCode};
    case HelperOutcome::Answered: break;
    }
    // The parse runs on the job's own copy, so no other job waits for it.
    const bool found = answer.reply && ReplyHoldsModel(std::move(*answer.reply), job.modelName,
                                                       model_search_depth(kModelSearchVersion));
    return {found ? PollAnswer::Confirmed : PollAnswer::NotConfirmed, std::nullopt};
}

const char* FailureReason(const ImportJob& job) {
    switch (job.status) {
    case ImportStatus::InstallationNotFound: return kInstallationNotFoundReason;
    case ImportStatus::CreateProcessFailed: return kCreateProcessFailedReason;
    case ImportStatus::ImportFailed: return kImportFailedReason;
    case ImportStatus::RendererClosed: return kRendererClosedReason;
    case ImportStatus::LiveLinkNotResponding: return kLiveLinkNotRespondingReason;
    case ImportStatus::LiveLinkFailed: return kLiveLinkFailedReason;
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
    // The worker holds the module until the job has returned, so the host may
    // unload the plug-in while the job runs.
    const bool started = StartDetachedThread(
        [modelName = std::move(modelName), filePath = std::move(filePath), record]() mutable noexcept {
            RunRecordedImportJob(std::move(modelName), std::move(filePath), RealImportClock(), record);
        });
    return started || notStarted();
}

}  // namespace vx
