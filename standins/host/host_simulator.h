// A host in a test or demo process: loads a plug-in DLL by path, initialises it,
// selects its menu entries, delivers its deferred calls and raises HTML-window
// events, all through the stand-in BWPluginAPI.dll, on the calling thread.
#pragma once

#include "base/unique_handle.h"
#include "hostapi/BWPluginAPI.h"
#include "standins/host/standin_control.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct HostCall {
    std::string function;
    std::vector<std::string> args;
    uint32_t threadId = 0;
    bool onMainThread = true;
};

// The garment the simulator passes when the user selects a menu entry.
inline BwApiGarment const kGarment = reinterpret_cast<BwApiGarment>(static_cast<uintptr_t>(0x6a11));

// The stand-in library keeps one process-wide host, so one simulator at a time
// owns it: constructing a second while another lives aborts the process with a
// message, rather than silently clearing the first one's journal and
// registrations. The stand-in starts afresh when the owner is made and when it ends.
class HostSimulator {
public:
    HostSimulator();   // resets the stand-in; this thread becomes the host's main thread
    ~HostSimulator();  // unloads the plug-in and resets the stand-in
    HostSimulator(const HostSimulator&) = delete;
    HostSimulator& operator=(const HostSimulator&) = delete;

    bool Load(const std::wstring& pluginPath);
    // BwApiPluginInit's result, or nullopt when nothing is loaded or it has no such export.
    std::optional<int32_t> Init();
    void Unload();
    bool Loaded() const { return static_cast<bool>(module_); }
    // Unloads the plug-in and starts the stand-in afresh, as a new simulator would.
    void Reset();

    std::optional<int32_t> SelectMenu(int32_t id, BwApiGarment garment = kGarment);
    int DeliverDeferred(int timeoutMs);
    // Deferred requests queued and not yet delivered.
    int DeferredQueued() const;
    // Delivers deferred calls, as the host's main loop would, until `done` or the timeout;
    // whether `done` came true.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Result of the last callback called, or nullopt when none is registered for it.
    std::optional<int32_t> RaiseHtmlEvent(BwApiWindow window, int32_t kind, const std::string& data);
    // The same event with no data at all, as a host may deliver a page message that is not text.
    std::optional<int32_t> RaiseHtmlEventWithoutData(BwApiWindow window, int32_t kind);
    bool WindowOpen(BwApiWindow window) const;

    void SetHostText(const std::string& text);
    void SetGarmentName(const std::string& name);
    void SetExportResult(int32_t result);
    void QueueMessageBoxAnswer(int32_t answer);
    void SetWindowId(int32_t id, bool written = true);
    // As a host with plain pointers: Unload forgets nothing, and deferred calls
    // are delivered after it too (StandInSetUnloadKeepsPointers).
    void SetUnloadKeepsPointers(bool keep);
    // Deferred requests wait on the plug-in's thread until released (StandInHoldRequests).
    void HoldRequests(bool hold);
    int RequestsHeld() const;

    std::vector<HostCall> Journal() const;
    std::vector<HostCall> Calls(std::string_view function) const;
    // Journal entries at or after `from`.
    std::vector<HostCall> JournalFrom(size_t from) const;
    size_t JournalSize() const;
    int Violations() const;

private:
    vx::UniqueModule module_;
};

}  // namespace standin
