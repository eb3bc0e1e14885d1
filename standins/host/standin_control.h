// Test-side controls of the stand-in BWPluginAPI.dll: the script it answers
// from, its journal of calls, and the host's own actions (menu selection,
// deferred calls, HTML-window events). Not part of the real host library.
#pragma once

#include "hostapi/BWPluginAPI.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(BWPLUGINAPI_BUILD)
#define STANDIN_FN __declspec(dllexport)
#else
#define STANDIN_FN __declspec(dllimport)
#endif

struct StandInCall {
    const char* function;
    int32_t argc;
    const char* const* argv;  // argument texts: UTF-8 texts as given, integers in decimal, pointers as 0x...
    uint32_t threadId;
    int32_t onMainThread;
};

extern "C" {

// Clears journal, script and registrations; the calling thread becomes the host's main thread.
STANDIN_FN void StandInReset(void);

// Script. Defaults: a 2019.1 host, garment "Dress", export result 0 (the file is written),
// message boxes answered 1, window id 7 written.
STANDIN_FN void StandInSetHostText(const char* text);
STANDIN_FN void StandInSetGarmentName(const char* name);
STANDIN_FN void StandInSetExportResult(int32_t result);
STANDIN_FN void StandInQueueMessageBoxAnswer(int32_t answer);
STANDIN_FN void StandInSetWindowId(int32_t id, int32_t written);

// Journal. Entries stay valid until the next reset.
STANDIN_FN int32_t StandInJournalCount(void);
STANDIN_FN int32_t StandInJournalAt(int32_t index, StandInCall* out);
// Host calls other than BwApiUpdateSessionFunctionRequest_v2 made off the main thread.
STANDIN_FN int32_t StandInViolationCount(void);

// The host's actions; call them on the main thread. Callbacks are called through table slot 1.
// Returns 1 and writes the callback's result when a menu entry of that id is registered.
STANDIN_FN int32_t StandInInvokeMenu(int32_t id, BwApiGarment garment, int32_t* result);
// Waits up to timeoutMs for deferred requests and delivers all that are queued; returns how many.
STANDIN_FN int32_t StandInDeliverDeferred(int32_t timeoutMs);
// How many deferred requests are queued, not yet delivered.
STANDIN_FN int32_t StandInDeferredQueued(void);
// Calls every callback registered for that window and event kind with the data as given, null
// included; returns how many were called.
STANDIN_FN int32_t StandInRaiseHtmlEvent(BwApiWindow window, int32_t kind, const char* data, int32_t* lastResult);
// Whether a window that was opened is still open (not closed through BwApiWndHTMLClose).
STANDIN_FN int32_t StandInWindowOpen(BwApiWindow window);
// Drops every callback the plug-in registered, as a host does before unloading
// it, and its deferred requests: those queued and those its threads make until
// a plug-in is initialised again (BwApiIdentifierSet). Nothing at all when the
// unload keeps the host's pointers.
STANDIN_FN void StandInForgetPlugin(void);
// Nonzero: the host keeps plain pointers to the plug-in's callback objects, as
// a real one may. An unload forgets nothing, and deferred requests queued
// before it, or made after it by the plug-in's threads, are delivered as ever,
// into whatever is mapped at those addresses then. Off after a reset.
STANDIN_FN void StandInSetUnloadKeepsPointers(int32_t keep);
// Nonzero: BwApiUpdateSessionFunctionRequest_v2 does not return, and queues
// nothing, until this is called with zero (or the stand-in is reset), so a
// test can act as the host while the plug-in's thread is still at work.
STANDIN_FN void StandInHoldRequests(int32_t hold);
// How many deferred requests are being held.
STANDIN_FN int32_t StandInRequestsHeld(void);

}  // extern "C"

namespace standin {

// A pointer as the journal writes it ("0x" and lower-case hex), and back.
inline std::string PointerText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return buf;
}
inline void* PointerFromText(const std::string& text) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 16)));
}

}  // namespace standin
