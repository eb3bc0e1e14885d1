#include "handoff/import_job.h"

#include "handoff/installation_info.h"
#include "livelink/find_model.h"
#include "livelink/vantrixlive_loader.h"
#include "plugin/callbacks.h"
#include "plugin/guard.h"
#include "settings/plugin_settings.h"
#include "win/text.h"
#include "win/unique_handle.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <new>

namespace vx {
namespace {

constexpr size_t kMaxCommandLine = MAX_PATH;  // UTF-16 units, terminator included

int64_t SteadyNowMs(void*) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(void*, uint32_t ms) { ::Sleep(ms); }

struct WorkerStart {
    std::string modelName;
    std::string filePath;
    HMODULE self;  // this module's reference, held by the worker
};

DWORD WINAPI WorkerMain(void* parameter) {
    HMODULE self;
    {
        std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
        self = start->self;
        RunImportJob(std::move(start->modelName), std::move(start->filePath));
    }
    // The last act: the host may have unloaded the plug-in meanwhile, and no
    // code of this module may run after its last reference is gone.
    ::FreeLibraryAndExitThread(self, 0);
}

}  // namespace

ImportClock RealImportClock() { return {SteadyNowMs, SleepMs, nullptr}; }

void RunImportJob(std::string modelName, std::string filePath) noexcept {
    try {
        ImportJob job{std::move(modelName), std::move(filePath), Success};
        WaitForImport(job);
        // Whatever happened, the exported file is the job's to remove; a file
        // still held open by the renderer stays, as does one already gone.
        std::error_code ec;
        std::filesystem::remove(Utf8Path(job.filePath), ec);
        if (job.status != Success) {
            const std::string text = FailureText(job);
            const std::string identifier = PluginSettings::Instance().GetIdentifier();
            BwApiUpdateSessionFunctionRequest_v2(identifier.c_str(), 1, text.c_str());
        }
    } catch (...) {
        // An exception leaving a thread's body would end the host's process.
    }
}

void WaitForImport(ImportJob& job) { WaitForImport(job, RealImportClock()); }

void WaitForImport(ImportJob& job, const ImportClock& clock) {
    const std::wstring exe = InstallationInfo::Instance().GetBinName(kExeMinVersion, kExeMaxVersion);
    if (exe.empty()) {
        job.status = InstallationNotFound;
        return;
    }
    const int32_t pid = LaunchRenderer(job, exe);
    if (pid < 0) {
        job.status = CreateProcessFailed;
        return;
    }
    const int64_t start = clock.nowMs(clock.context);
    int64_t elapsed = 0;
    bool confirmed = false;
    // The first poll comes at once; the pause follows every poll, the confirming one too.
    while (kImportBudgetSeconds > static_cast<double>(elapsed) && !confirmed) {
        confirmed = IsModelLoaded(job, pid);
        elapsed = (clock.nowMs(clock.context) - start) / 1000;
        clock.pauseMs(clock.context, kPollPauseMs);
    }
    if (!confirmed) job.status = ImportFailed;
}

int32_t LaunchRenderer(const ImportJob& job, const std::wstring& exe) {
    const std::wstring file = Utf8ToWide(job.filePath);
    // A quote inside either path would change what the command line names.
    if (exe.find(L'"') != std::wstring::npos || file.find(L'"') != std::wstring::npos) return -1;
    std::wstring commandLine = L"\"" + exe + L"\" -import \"" + file + L"\"";
    // Refused rather than cut: a shortened line would name another file.
    if (commandLine.size() + 1 > kMaxCommandLine) return -1;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles are inherited: the renderer takes its file by name, and any
    // inheritable handle the host has open (a file being written, say) would
    // otherwise stay open in the renderer for its whole life.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
        return -1;
    UniqueHandleKernel processHandle(process.hProcess), threadHandle(process.hThread);
    return static_cast<int32_t>(process.dwProcessId);
}

bool IsModelLoaded(const ImportJob& job, int32_t pid) {
    // One lock over the whole poll: another job's connect must not fall between
    // this job's connect and the reply it reads.
    std::lock_guard lock(LiveLinkLock());
    query_api* api = orv_get_query_api(kLiveLinkMinVersion, kLiveLinkMaxVersion);
    if (!api || !connect(api, static_cast<int64_t>(pid))) return false;
    return SceneHoldsModel(scene_xml(api), job.modelName, model_search_depth(8));
}

std::string FailureText(const ImportJob& job) {
    const char* text = "UNKNOWN";
    switch (job.status) {
    case InstallationNotFound: text = "VANTRIX INSTALLATION NOT FOUND"; break;
    case CreateProcessFailed: text = "CREATE VANTRIX PROCESS FAILED"; break;
    case ImportFailed: text = "VANTRIX IMPORT FAILED"; break;
    default: break;
    }
    return std::string("Import failed with error: ") + text;
}

bool StartImportWorker(std::string modelName, std::string filePath) {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&WorkerMain)), &self))
        return false;
    auto* start = new (std::nothrow) WorkerStart{std::move(modelName), std::move(filePath), self};
    HANDLE thread = start ? ::CreateThread(nullptr, kWorkerStackBytes, WorkerMain, start,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                          : nullptr;
    if (!thread) {
        delete start;
        ::FreeLibrary(self);
        return false;
    }
    ::CloseHandle(thread);  // detached: nothing waits for the worker
    return true;
}

int32_t VStitcherImportErrorHandler::Invoke(BwApiGarment, int32_t, const char* data) {
    return Guarded(1, [&]() -> int32_t {
        int32_t answer = 0;
        BwApiWndMessageBox(data ? data : "", 0, &answer);
        return 1;
    });
}

}  // namespace vx
