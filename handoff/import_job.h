// The import job: runs on a detached worker thread, starts the renderer on the
// exported file, waits for the model to arrive, removes the file and reports
// failures to the host.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

enum ImportStatus : int32_t {
    Success = 0,
    InstallationNotFound = 1,
    CreateProcessFailed = 2,
    ImportFailed = 3,
};

struct ImportJob {
    std::string modelName;  // UTF-8, the garment's (cleaned) name
    std::string filePath;   // UTF-8, the exported file
    int32_t status = Success;
};

// Elapsed real time and the pause between polls, replaceable in tests.
struct ImportClock {
    int64_t (*nowMs)(void* context);
    void (*pauseMs)(void* context, uint32_t ms);
    void* context;
};
ImportClock RealImportClock();

inline constexpr double kImportBudgetSeconds = 20.0;
inline constexpr uint32_t kPollPauseMs = 1000;
inline constexpr int kExeMinVersion = 8, kExeMaxVersion = 20;
inline constexpr int kLiveLinkMinVersion = 8, kLiveLinkMaxVersion = 9;
// Reserved, not committed: room to parse large scene replies on the worker itself.
inline constexpr size_t kWorkerStackBytes = 64 * 1024 * 1024;

// The worker's body. Never throws.
void RunImportJob(std::string modelName, std::string filePath) noexcept;
void WaitForImport(ImportJob& job, const ImportClock& clock);
void WaitForImport(ImportJob& job);
// The new process's id, or -1 (also for a command line over 259 UTF-16 units).
int32_t LaunchRenderer(const ImportJob& job, const std::wstring& exe);
bool IsModelLoaded(const ImportJob& job, int32_t pid);
std::string FailureText(const ImportJob& job);

// Starts RunImportJob on a detached thread that holds its own reference on this
// module until its very last instruction; false when no thread could be started.
bool StartImportWorker(std::string modelName, std::string filePath);

}  // namespace vx
