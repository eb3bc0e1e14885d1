// "Render to Vantrix" on the host's thread: the export, its errors, and the hand-off to a worker.
#pragma once

#include "hostapi/BWPluginAPI.h"

#include <cstdint>
#include <string>

namespace vx {

// Starts a detached worker on the exported file; false when no thread could be started.
using WorkerStarter = bool (*)(std::string modelName, std::string filePath);

// 0 when exported and handed over; 1 when the user cancelled, or when there is no
// folder at all to export into; else the host's export error.
int32_t RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment);
int32_t RunRenderCommand(std::string& currentGarmentName, BwApiGarment garment, WorkerStarter startWorker);

// "Export failed with error: " and the code's text.
std::string ExportErrorText(int32_t code);

}  // namespace vx
