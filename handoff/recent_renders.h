// The last few import jobs since the plug-in was loaded (BwApiPluginInit), for the settings
// page's Status view: kept in memory only, written by the workers, read on the
// host's thread. Pure logic: no Windows here.
#pragma once

#include "base/thread_annotations.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vx {

enum class JobOutcome { Waiting, Arrived, Failed };

// How the renderer a job started ended, when it ended before the model arrived.
struct RendererExit {
    int64_t afterMs = 0;    // from its start to its end
    uint32_t exitCode = 0;  // as GetExitCodeProcess gives it

    bool operator==(const RendererExit&) const = default;
};

struct RenderRecord {
    std::string garment;    // UTF-8, the model the job waits for
    std::string startedAt;  // local time, "YYYY-MM-DD HH:MM:SS"
    int64_t startedMs = 0;  // the steady clock's reading at the start, for the seconds so far
    JobOutcome outcome = JobOutcome::Waiting;
    int64_t seconds = 0;                       // arrived or failed: whole seconds from the start to the outcome
    std::string reason;                        // failed: the reason text of the notice
    std::optional<RendererExit> rendererExit;  // failed: the renderer closed first
    std::optional<uint32_t> helperExit;        // failed: the live-link helper's exit code, when it ended
    std::string leftFile;                      // UTF-8: the file that could not be removed, left there; or empty
};

class RecentRenders {
public:
    static constexpr size_t kKept = 5;

    // A job that starts now; the oldest record goes when there would be more
    // than kKept. The id to end it with.
    uint64_t Begin(std::string garment, std::string startedAt, int64_t startedMs) VX_EXCLUDES(mutex_);
    // Sets the outcome of that job, if it is still kept.
    void End(uint64_t id, JobOutcome outcome, int64_t seconds, std::string reason,
             std::optional<RendererExit> rendererExit = std::nullopt, std::optional<uint32_t> helperExit = std::nullopt)
        VX_EXCLUDES(mutex_);
    // The job's file could not be removed and stays at `path`, if the job is still kept.
    void LeftFile(uint64_t id, std::string path) VX_EXCLUDES(mutex_);
    // Copies of the records, the newest first.
    std::vector<RenderRecord> Newest() const VX_EXCLUDES(mutex_);
    // A new session of the plug-in's: none kept, and the jobs of the earlier
    // one, still running, have nothing left to end.
    void Clear() VX_EXCLUDES(mutex_);

private:
    struct Entry {
        uint64_t id;
        RenderRecord record;
    };
    mutable Mutex mutex_;  // held only to copy a record in or out
    std::deque<Entry> entries_ VX_GUARDED_BY(mutex_);
    uint64_t nextId_ VX_GUARDED_BY(mutex_) = 1;
};

// The process's record.
RecentRenders& TheRecentRenders();

}  // namespace vx
