// "Render to Vantrix" on the host's thread: the export, its errors, and the hand-off to a worker.
#pragma once

#include "hostapi/BWPluginAPI.h"
#include "hostapi/host_generation.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// Starts a detached worker on the exported file; false when none could be started.
using WorkerStarter = bool (*)(std::string modelName, std::string filePath);

// Who takes the exported file over: the object the host is to call with a
// worker's failure, registered before the worker exists, and the worker's start.
struct ImportHandOff {
    BwApiCallbackBase* errorHandler;
    WorkerStarter startWorker;
};

// Where the command ended. Each is the integer the host has always been given
// for it; the menu's Invoke makes it one, where the host called in.
enum class RenderOutcome : int32_t {
    HandedOver = 0,        // exported, and a worker has taken the file
    NotExported = 1,       // the user cancelled, or there is no absolute folder to export into
    WorkerNotStarted = 2,  // exported, but no worker could take the file: removed again
    StillSending = 3,      // a running job still owns the file: nothing exported
};

// The command's result: one of our outcomes, or the host's own export error,
// which goes back to the host as it came.
class RenderResult {
public:
    constexpr RenderResult(RenderOutcome outcome) noexcept : outcome_(outcome) {}
    // The host's non-zero export error code.
    static constexpr RenderResult ExportError(int32_t hostCode) noexcept { return RenderResult(hostCode); }

    // True when the garment was exported and a worker took it.
    constexpr explicit operator bool() const noexcept { return !exportError_ && outcome_ == RenderOutcome::HandedOver; }
    // Ours; nothing when the host's export failed.
    constexpr std::optional<RenderOutcome> outcome() const noexcept {
        return exportError_ ? std::nullopt : std::optional(outcome_);
    }
    // The host's export error; nothing when the export did not fail or was not made.
    constexpr std::optional<int32_t> exportError() const noexcept { return exportError_; }
    // What happened, in a few words (not for the user: the notices tell them).
    const char* description() const noexcept;

    constexpr bool operator==(const RenderResult&) const = default;

private:
    explicit constexpr RenderResult(int32_t hostCode) noexcept
        : outcome_(RenderOutcome::NotExported), exportError_(hostCode) {}

    RenderOutcome outcome_;
    std::optional<int32_t> exportError_;
};

// The worker that takes the file releases its claim (ReleaseExportFile) when done.
// The export request is the one `generation`, the host's, reads.
RenderResult RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment, HostGeneration generation,
                              const ImportHandOff& handOff) VX_REQUIRES(TheHostThread);

}  // namespace vx
