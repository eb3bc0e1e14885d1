// "Render to Vantrix" on the host's thread: the export, its errors, and the hand-off to a worker.
#pragma once

#include "hostapi/BWPluginAPI.h"
#include "hostapi/host_generation.h"

#include <cstdint>
#include <string>

namespace vx {

// Starts a detached worker on the exported file; false when no thread could be started.
using WorkerStarter = bool (*)(std::string modelName, std::string filePath);

// Who takes the exported file over: the object the host is to call with a
// worker's failure, registered before the worker exists, and the worker's start.
struct ImportHandOff {
    BwApiCallbackBase* errorHandler;
    WorkerStarter startWorker;
};

// 0 when exported and handed over; 1 when the user cancelled, or when there is no
// absolute folder to export into; 2 when no worker could take the file; 3 when a
// running job still owns the file (nothing exported); else the host's export error.
// The worker that takes the file releases its claim (ReleaseExportFile) when done.
// The export request is the one `generation`, the host's, reads.
int32_t RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment, HostGeneration generation,
                         const ImportHandOff& handOff);

}  // namespace vx
