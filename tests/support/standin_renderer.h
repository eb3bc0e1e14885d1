// The stand-in renderer and live-link library in tests: an installation laid out and
// registered as the renderer's installer would, the environment that steers them, and
// their trace. What the variables mean: standins/README.md.
#pragma once

#include "base/unique_handle.h"
#include "tests/support/support.h"

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxtest {

// Sets a variable of this process's environment, which every process started from
// here inherits; nullopt removes it. The old value comes back at the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(std::wstring name, const std::optional<std::wstring>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// Keeps the stand-ins started from this process apart from every other test's: their scene
// files and trace go into a fresh folder, renderers live `lifetimeMs`, and renderers still
// alive at the end are ended. Starts with no behaviour set: the renderer's default, "instant".
// The live-link helpers of this process are ended at the start and at the end, so that each
// scope's library is loaded afresh, in a helper with the scope's environment.
class StandInScope {
public:
    explicit StandInScope(int lifetimeMs = 30000);
    ~StandInScope();
    StandInScope(const StandInScope&) = delete;
    StandInScope& operator=(const StandInScope&) = delete;

    const std::filesystem::path& SceneDir() const { return sceneDir_; }
    const std::filesystem::path& TraceFile() const { return traceFile_; }
    std::vector<std::string> TraceLines() const;

    // VXSTANDIN_RENDERER, or with a model name its own VXSTANDIN_RENDERER_<stem>.
    void SetRenderer(std::wstring_view behaviour, std::wstring_view modelName = {});
    // VXSTANDIN_LIVELINK, and the scene folder's mode file, which a helper started earlier reads too.
    void SetLiveLink(std::wstring_view mode);
    void SetLifetime(int ms);  // VXSTANDIN_LIFETIME_MS

private:
    void Set(const std::wstring& name, std::wstring_view value);

    TempDir dir_{L"vxstandin"};
    std::filesystem::path sceneDir_, traceFile_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// Lines of a trace file without their line ends; a last line still being written is left out.
std::vector<std::string> ReadTraceLines(const std::filesystem::path& file);

// Ends the stand-in renderers (VantrixRenderer.exe) that this process started or that publish
// into `sceneDir`, and waits for them. Others are left alone: tests running at the same time
// share the prefix's processes.
void KillStandInRenderers(const std::filesystem::path& sceneDir);

// Ends the live-link helpers (VantrixLiveLink.exe) this process started, and waits for them.
void KillLiveLinkHelpers();
// The number of live-link helpers this process started that still run.
size_t RunningLiveLinkHelpers();
// The process ids of the live-link helpers that process `parent` started and that still run.
std::vector<DWORD> LiveLinkHelperPids(DWORD parent);
// Whether process `pid` has a module of that file name (any letter case) loaded.
bool ProcessHasModuleNamed(DWORD pid, const wchar_t* fileName);

enum class StandInLibrary { Normal, NoInit, None };

struct StandInOptions {
    HKEY hive = HKEY_CURRENT_USER;
    int version = 9;
    // The installation's folder below the temporary folder; may hold several levels, spaces and
    // non-ASCII letters ("Program Files\Orvane\Vantrix 9"). Empty: "Vantrix <version>".
    std::wstring folder;
    StandInLibrary library = StandInLibrary::Normal;
    // The names the library is installed under in bin\ (the first is `library`), one copy each.
    std::vector<std::wstring> libraryNames = {L"orvvantrixlive6_64.so"};
    bool unrunnableProgram = false;          // BinName is a text file: "the program cannot start"
    std::optional<std::string> settingsXml;  // resources\VX9Settings.xml, when given
    bool registerIt = true;                  // BinName, BinFolder and ResourceFolder in the hive
};

struct StandInInstallation {
    std::filesystem::path root, binFolder, binName, library, resourceFolder;
};

// <folder>\bin\VantrixRenderer.exe and the library (orvvantrixlive6_64.so), copied from BinDir(), and
// <folder>\resources, laid out in `at` and registered as the options say.
StandInInstallation InstallStandInRenderer(const TempDir& at, const StandInOptions& options = {});

// Starts the renderer as the plug-in does: "<exe>" -import "<file>", no window, the
// environment and current folder inherited. Null handle when the process cannot be created,
// and then `error` holds what CreateProcessW said.
struct StartedRenderer {
    DWORD pid = 0;
    vx::UniqueHandleKernel process;
    DWORD error = ERROR_SUCCESS;
};
StartedRenderer StartRenderer(const std::filesystem::path& exe, const std::filesystem::path& file);

}  // namespace vxtest
