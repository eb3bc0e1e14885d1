// The plug-in's side of its live-link helper process: the renderer's
// live-link library runs there, never in the host's process, so that a library
// that crashes or hangs takes only the helper along. One helper serves every
// job, one check at a time under the live-link lock. It starts when a check
// first needs it, is ended when a check is not answered in time, and the next
// check after it has ended, however, starts a fresh one.
#pragma once

#include "livelink/live_link_wire.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// How a job's clock waits: until one of `objects` (HANDLEs) is signalled, or
// the clock reaches `deadlineMs`. The index of the one signalled, the lowest
// when several are (a wait on a semaphore that succeeds takes it), or -1.
struct DeadlineWait {
    int (*waitAny)(void* context, void* const* objects, uint32_t count, int64_t deadlineMs);
    void* context;
};

enum class HelperOutcome {
    Answered,    // the library's calls returned: `reply` holds their scene, if any
    Unanswered,  // not by the deadline, for the lock or the calls; that helper has been ended
    Failed,      // the helper ended during the check, could not start, or broke its protocol
};

struct HelperAnswer {
    HelperOutcome outcome = HelperOutcome::Failed;
    std::optional<std::string> reply;  // Answered: the copied scene, or none
    std::optional<uint32_t> exitCode;  // Failed: the helper's exit code, when it ended by itself
};

// One arrival check through the helper, by `deadlineMs` of the wait's clock.
// The helper's trace lines go into this process's log, in their order, as
// they come. Never throws.
HelperAnswer AskHelperForScene(const WireQuery& query, const DeadlineWait& wait, int64_t deadlineMs) noexcept;

// For the Status view, without waiting for the lock.
struct LiveLinkHelperStatus {
    std::optional<uint32_t> runningPid;  // the helper running now
    std::optional<uint32_t> lastExit;    // how the last one that ended during a check ended
};
LiveLinkHelperStatus LiveLinkHelperNow() noexcept;

// Where this module starts the helper from: beside its own file.
std::wstring LiveLinkHelperPath();

}  // namespace vx
