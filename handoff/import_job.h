// The import job: runs on a detached worker thread, starts the renderer on the
// exported file, waits for the model to arrive, removes the file and reports
// failures to the host.
#pragma once

#include "base/unique_handle.h"
#include "handoff/recent_renders.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// How a job ended; each failure has a text of its own (FailureText).
enum class ImportStatus : int32_t {
    Success = 0,
    InstallationNotFound = 1,
    CreateProcessFailed = 2,
    ImportFailed = 3,
    RendererClosed = 4,         // its process ended before a poll confirmed the model
    LiveLinkNotResponding = 5,  // a poll's call into the live link did not return in time
    LiveLinkFailed = 6,         // the live-link helper ended during a poll, or could not be started
};

struct ImportJob {
    std::string modelName;  // UTF-8, the garment's (cleaned) name
    std::string filePath;   // UTF-8, the exported file
    ImportStatus status = ImportStatus::Success;
    int64_t arrivedAfterMs = -1;               // from the launch to the return of the confirming poll
    std::optional<RendererExit> rendererExit;  // RendererClosed: how the renderer ended
    std::optional<uint32_t> helperExit;        // LiveLinkFailed: the live-link helper's exit code, if it ended
    int64_t budgetEndsMs = -1;                 // the job's clock when its budget is spent; -1: never launched
};

// What one poll found out.
enum class PollAnswer {
    NotConfirmed,  // the live link answered, without the model
    Confirmed,
    // No answer by the poll's deadline: the lock or the call outlasted it.
    Unanswered,
    // The live-link helper ended during the poll (the library crashed), could
    // not be started, or sent what it may not.
    HelperFailed,
};

struct PollResult {
    PollAnswer answer = PollAnswer::NotConfirmed;
    std::optional<uint32_t> helperExit;  // HelperFailed: how the helper ended, when it did
};

// Elapsed real time, the pause between polls and the waits of a poll, replaceable in tests.
struct ImportClock {
    int64_t (*nowMs)(void* context);
    // Pauses `ms`, or less when the Windows object `object` (a HANDLE: the
    // renderer's process; may be null) is signalled first; true when it was.
    bool (*pauseMs)(void* context, void* object, uint32_t ms);
    // Waits until one of the Windows objects (HANDLEs) is signalled or nowMs
    // reaches `deadlineMs`: the index of the one signalled, the lowest when
    // several are, or -1. A wait on a semaphore that succeeds takes it.
    int (*waitAny)(void* context, void* const* objects, uint32_t count, int64_t deadlineMs);
    void* context;
};
ImportClock RealImportClock();

inline constexpr double kImportBudgetSeconds = 20.0;
inline constexpr uint32_t kPollPauseMs = 1000;
// A poll may last until the budget is spent, and never less than this: the last
// one, begun when the budget is all but spent, still gets its answer. So long,
// too, gets the poll after the renderer has ended.
inline constexpr int64_t kPollLeastMs = 1000;
// A file that cannot be removed yet (the renderer still reads it) is tried
// again at this pause until the budget is spent.
inline constexpr uint32_t kRemovalRetryMs = 250;

// The worker's body. Never throws. However the job ends, it removes the file,
// releases the file's claim (ReleaseExportFile) and, unless the model arrived,
// requests the failure notice.
void RunImportJob(std::string modelName, std::string filePath) noexcept;
void RunImportJob(std::string modelName, std::string filePath, const ImportClock& clock) noexcept;
void WaitForImport(ImportJob& job, const ImportClock& clock);
void WaitForImport(ImportJob& job);
// The started renderer: its id, and a handle to tell when it has ended and how.
// The job never ends the process and never waits for it beyond its own budget.
struct LaunchedRenderer {
    uint32_t pid = 0;
    UniqueHandleKernel process;  // SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION only
};
// Nothing when it was not started (also for a command line over 32,766 UTF-16 units).
std::optional<LaunchedRenderer> LaunchRenderer(const ImportJob& job, const std::wstring& exe);
// One poll, through the live-link helper. It gives up at `deadlineMs` of the
// clock, on the live-link lock or on the library's calls, and then the helper
// that did not answer has been ended.
PollResult IsModelLoaded(const ImportJob& job, uint32_t pid, const ImportClock& clock, int64_t deadlineMs);
std::string FailureText(const ImportJob& job);
// What FailureText puts after "Import failed with error: ".
const char* FailureReason(const ImportJob& job);

// Hands RunImportJob to a pool worker that holds its own reference on this
// module until the job has returned; false when no worker took it.
bool StartImportWorker(std::string modelName, std::string filePath);

}  // namespace vx
