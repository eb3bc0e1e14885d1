#include "tests/support/standin_renderer.h"

#include "base/text.h"
#include "standins/renderer/scene_exchange.h"
#include "standins/renderer/scene_layout.h"

#include <tlhelp32.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vxtest {

namespace fs = std::filesystem;

// Reads the old value before setting the new one, and through name_, since name has been moved
// from. An empty optional removes the variable, which is not the same as setting it to an empty
// text.
ScopedEnv::ScopedEnv(std::wstring name, const std::optional<std::wstring>& value)
    : name_(std::move(name)), old_(standin::EnvironmentText(name_.c_str())) {
    ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
}

ScopedEnv::~ScopedEnv() { ::SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

StandInScope::StandInScope(int lifetimeMs)
    : sceneDir_(dir_.Path() / L"scenes"), traceFile_(dir_.Path() / L"trace.txt") {
    Set(L"VXSTANDIN_DIR", sceneDir_.wstring());
    Set(L"VXSTANDIN_TRACE", traceFile_.wstring());
    SetLifetime(lifetimeMs);
    // Whatever the environment of the test run says, every scope starts from the defaults.
    env_.push_back(std::make_unique<ScopedEnv>(L"VXSTANDIN_RENDERER", std::nullopt));
    env_.push_back(std::make_unique<ScopedEnv>(L"VXSTANDIN_LIVELINK", std::nullopt));
    KillLiveLinkHelpers();
}

StandInScope::~StandInScope() {
    KillLiveLinkHelpers();
    KillStandInRenderers(sceneDir_);
    while (!env_.empty()) env_.pop_back();  // newest first, so a variable set twice ends as it began
}

std::vector<std::string> StandInScope::TraceLines() const { return ReadTraceLines(traceFile_); }

// Without a model name this sets the general variable, with one the variable that OverrideVariable
// derives from the name.
void StandInScope::SetRenderer(std::wstring_view behaviour, std::wstring_view modelName) {
    Set(modelName.empty() ? std::wstring(L"VXSTANDIN_RENDERER") : standin::OverrideVariable(modelName), behaviour);
}

void StandInScope::SetLiveLink(std::wstring_view mode) {
    Set(L"VXSTANDIN_LIVELINK", mode);
    std::error_code ec;
    fs::create_directories(sceneDir_, ec);
    // Aside and moved into place, so that a reader never sees half a mode.
    const fs::path aside = sceneDir_ / L"livelink-mode.tmp";
    WriteFile(aside, vx::WideToUtf8(mode));
    if (!::MoveFileExW(aside.c_str(), (sceneDir_ / L"livelink-mode.txt").c_str(), MOVEFILE_REPLACE_EXISTING))
        throw std::runtime_error("cannot write the live-link mode file");
}

void StandInScope::SetLifetime(int ms) { Set(L"VXSTANDIN_LIFETIME_MS", std::to_wstring(ms)); }

// Settings stack up and do not replace each other: if a lifetime of 5 is followed by one of 9, the
// newer guard remembers 5 and brings it back when it goes.
void StandInScope::Set(const std::wstring& name, std::wstring_view value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, std::wstring(value)));
}

// A missing file gives no lines. A last line without its newline is left out, as it may still be
// being written: "a\r\nb" gives just "a".
std::vector<std::string> ReadTraceLines(const fs::path& file) {
    std::vector<std::string> lines;
    const std::optional<std::string> text = ReadFile(file);
    if (!text) return lines;
    size_t from = 0;
    for (size_t end; (end = text->find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = text->substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

void KillStandInRenderers(const fs::path& sceneDir) {
    vx::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<vx::UniqueHandleKernel> ending;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (::lstrcmpiW(entry.szExeFile, L"VantrixRenderer.exe") != 0) continue;
        std::error_code ec;
        // A renderer is ended if this process started it or if its scene file lies in sceneDir,
        // which also finds one that another process started. Others of the same program name are
        // left running.
        if (entry.th32ParentProcessID != ::GetCurrentProcessId() &&
            !fs::exists(standin::SceneFile(entry.th32ProcessID, sceneDir), ec))
            continue;
        // The wait at the end needs SYNCHRONIZE on this handle.
        vx::UniqueHandleKernel process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && ::TerminateProcess(process.get(), 1)) ending.push_back(std::move(process));
    }
    // TerminateProcess returns before the process is gone. All are told to end first, so they go
    // down side by side, and each then gets up to 5 seconds.
    for (const auto& process : ending) ::WaitForSingleObject(process.get(), 5000);
}

namespace {

struct Helper {
    DWORD pid;
    vx::UniqueHandleKernel process;
};

// Each live-link helper that process started and that still runs, with a handle that may end it.
std::vector<Helper> LiveLinkHelpersOf(DWORD parent) {
    std::vector<Helper> helpers;
    vx::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return helpers;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (::lstrcmpiW(entry.szExeFile, L"VantrixLiveLink.exe") != 0 || entry.th32ParentProcessID != parent) continue;
        vx::UniqueHandleKernel process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
            helpers.push_back({entry.th32ProcessID, std::move(process)});
    }
    return helpers;
}

}  // namespace

void KillLiveLinkHelpers() {
    const std::vector<Helper> helpers = LiveLinkHelpersOf(::GetCurrentProcessId());
    for (const auto& helper : helpers) ::TerminateProcess(helper.process.get(), 1);
    for (const auto& helper : helpers) ::WaitForSingleObject(helper.process.get(), 5000);
}

size_t RunningLiveLinkHelpers() { return LiveLinkHelpersOf(::GetCurrentProcessId()).size(); }

std::vector<DWORD> LiveLinkHelperPids(DWORD parent) {
    std::vector<DWORD> pids;
    for (const auto& helper : LiveLinkHelpersOf(parent)) pids.push_back(helper.pid);
    return pids;
}

bool ProcessHasModuleNamed(DWORD pid, const wchar_t* fileName) {
    vx::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    if (!snapshot) throw std::runtime_error("cannot list the modules of process " + std::to_string(pid));
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Module32FirstW(snapshot.get(), &entry); more; more = ::Module32NextW(snapshot.get(), &entry))
        if (::lstrcmpiW(entry.szModule, fileName) == 0) return true;
    return false;
}

StandInInstallation InstallStandInRenderer(const TempDir& at, const StandInOptions& o) {
    StandInInstallation i;
    // With no folder name given, version 9 is laid out in "Vantrix 9".
    i.root = at.Path() / (o.folder.empty() ? L"Vantrix " + std::to_wstring(o.version) : o.folder);
    i.binFolder = i.root / L"bin";
    i.binName = i.binFolder / L"VantrixRenderer.exe";
    i.resourceFolder = i.root / L"resources";
    std::error_code ec;
    fs::create_directories(i.binFolder, ec);
    fs::create_directories(i.resourceFolder, ec);
    if (ec) throw std::runtime_error("cannot lay out the stand-in installation");

    if (o.unrunnableProgram)
        WriteFile(i.binName, "This is a text file, not a program.\r\n");
    else if (!fs::copy_file(BinDir() / L"VantrixRenderer.exe", i.binName, ec))
        throw std::runtime_error("cannot copy the stand-in renderer");
    if (o.library != StandInLibrary::None) {
        const fs::path built = o.library == StandInLibrary::NoInit ? BinDir() / L"noinit" / L"orvvantrixlive6_64.so"
                                                                   : BinDir() / L"orvvantrixlive6_64.so";
        // One built library is copied under each name; i.library is the first copy, and stays
        // empty if there is none.
        for (const std::wstring& name : o.libraryNames)
            if (!fs::copy_file(built, i.binFolder / name, ec))
                throw std::runtime_error("cannot copy the stand-in live-link library");
        if (!o.libraryNames.empty()) i.library = i.binFolder / o.libraryNames.front();
    }
    if (o.settingsXml) WriteFile(i.resourceFolder / L"VX9Settings.xml", *o.settingsXml);
    // Comes last, so a throw above leaves no registration of a half-made installation.
    if (o.registerIt)
        Register({o.hive, o.version, i.binName.wstring(), i.binFolder.wstring(), i.resourceFolder.wstring()});
    return i;
}

// On failure process is empty and error holds the last code. Go by process, not error: after a
// second try that works, error still holds the first try's code.
StartedRenderer StartRenderer(const fs::path& exe, const fs::path& file) {
    // No application name is passed, so CreateProcessW takes the program from this line, and the
    // quotes keep a path with a space, such as one under "Vantrix 9", in one piece.
    const std::wstring quoted = L"\"" + exe.wstring() + L"\" -import \"" + file.wstring() + L"\"";
    StartedRenderer started;
    // Wine very rarely fails a start for reasons of its own (seen once in hundreds of runs);
    // one more try keeps that from failing a test about the stand-in, and the first error is
    // told. A file that is no program fails the same way both times, so it is not tried again.
    for (int attempt = 1;; ++attempt) {
        // A fresh copy for each try, as CreateProcessW may write into the buffer.
        std::wstring commandLine = quoted;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
            vx::UniqueHandleKernel thread(info.hThread);
            started.pid = info.dwProcessId;
            started.process.reset(info.hProcess);
            return started;
        }
        started.error = ::GetLastError();
        if (attempt == 2 || started.error == ERROR_BAD_EXE_FORMAT) return started;
        std::fprintf(stderr, "the stand-in renderer did not start (error %lu); trying once more\n",
                     static_cast<unsigned long>(started.error));
        ::Sleep(200);
    }
}

}  // namespace vxtest
