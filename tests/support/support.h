// Shared test helpers: real folders, files and registry keys inside the test prefix.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxtest {

// The folder of the running test program; every built binary lies there.
std::filesystem::path BinDir();

// A fresh folder under %TEMP%, removed with everything in it at the end of the scope.
class TempDir {
public:
    explicit TempDir(std::wstring_view prefix = L"vxtest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::wstring Wide() const { return path_.wstring(); }
    std::string Utf8() const;

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, std::string_view content);
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// Clears the renderer maker's keys (both hives) on entry and on exit, so every
// test starts from a machine with no renderer and no plug-in settings.
class RegistryScope {
public:
    RegistryScope();
    ~RegistryScope();
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;
};

void SetRegValue(HKEY hive, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                 DWORD type = REG_SZ);
// The value's data as text and its type, or nullopt when absent.
struct RegValue {
    std::wstring text;
    DWORD type = 0;
    DWORD bytes = 0;
};
std::optional<RegValue> GetRegValue(HKEY hive, const std::wstring& key, const std::wstring& name);
bool RegKeyExists(HKEY hive, const std::wstring& key);

// One renderer version key "SOFTWARE\Orvane\Vantrix <version>"; empty texts are not written.
struct Installation {
    HKEY hive = HKEY_CURRENT_USER;
    int version = 9;
    std::wstring binName, binFolder, resourceFolder;
};
void Register(const Installation& installation);
// "VantrixActivePath" or "VantrixVersion" on the maker key.
void SetMakerValue(HKEY hive, const std::wstring& name, const std::wstring& value);

// Whether the file opens with no sharing at all: no handle of anyone else is open on it.
bool OpensExclusively(const std::filesystem::path& path);

// The handle values the next 64 handles opened would get. Handles are handed out
// lowest free slot first, so a handle left open (a registry key included) changes
// them; GetProcessHandleCount tells nothing under Wine.
std::vector<HKEY> NextHandleValues(size_t count = 64);
// How many handles were left open between two probes (up to the probes' size).
size_t HandlesLeftOpen(const std::vector<HKEY>& before, const std::vector<HKEY>& after);

// The waits of a fake import clock whose time is `now`: the objects get up to two
// seconds of real time, and the fake time stands still meanwhile; when none is
// signalled by then (or the deadline has passed already), the fake time jumps to
// the deadline. The index of the one signalled (a semaphore is then taken), or -1.
int FakeClockWait(int64_t& now, void* const* objects, uint32_t count, int64_t deadlineMs);
// The pause of a fake import clock: the fake time moves on by `ms`, and the
// object (may be null) gets up to `realMs` of real time to be signalled. True
// when it was.
bool FakeClockPause(int64_t& now, void* object, uint32_t ms, uint32_t realMs);

}  // namespace vxtest
