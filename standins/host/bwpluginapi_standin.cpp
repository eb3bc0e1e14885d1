// Stand-in for the host's BWPluginAPI.dll: answers from a script, journals every
// call, and acts as the host towards the plug-in. Like a plug-in validator it
// ends the process at any host call made off the host's main thread, but for
// the calls the library allows from any thread.
#include "base/text.h"
#include "base/thread_annotations.h"
#include "base/utf8_path.h"
#include "hostapi/message_box.h"
#include "standins/host/standin_control.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

// One process-wide Host object holds both the scripted answers and the state that plug-in calls
// build up, all behind one mutex. Each BwApi function first records itself through Journal, then
// takes the lock to read a scripted value or change state. The StandIn functions are the test's
// side: they set the script, read the journal back, and play the host by calling callbacks the
// plug-in registered earlier. Those callbacks run with the mutex released, because they call
// straight back into the BwApi functions. A menu, event or deferred callback must therefore be
// registered before a control can reach it.
struct BwApiStringData {
    std::string text;
};

namespace {

// One journalled call. The argv pointers refer to the strings in args, so a Call may be moved,
// which hands over the vector's buffer with its strings in place, but a copy's argv would still
// point into the original.
struct Call {
    std::string function;
    std::vector<std::string> args;
    std::vector<const char*> argv;
    uint32_t threadId = 0;
    bool onMainThread = true;
};

// One handler for one event kind of one window. The callback is borrowed: the plug-in's object has
// to outlive the entry.
struct Registration {
    BwApiWindow window;
    int32_t kind;
    BwApiCallbackBase* callback;
    int32_t callbackId;
};

// What a message box answers when the script queued no answer: go ahead.
constexpr int32_t kDefaultAnswer = 1;
// A message box the test did not script must not read as cancelled, or the plug-in would stop at
// it.
static_assert(kDefaultAnswer != vx::kMessageBoxCancelled);

// A request waiting for StandInDeliverDeferred, with its own copy of the text, since the
// requesting thread may free its buffer as soon as its call returns.
struct Deferred {
    int32_t kind;
    std::string data;
};

struct Host {
    vx::Mutex mutex;
    vx::CondVar deferredArrived;
    vx::CondVar requestsReleased;
    DWORD mainThread VX_GUARDED_BY(mutex) = 0;

    // script
    std::string hostText VX_GUARDED_BY(mutex) = R"({"name":"VStitcher","version":"2019.1.340"})";
    std::string garmentName VX_GUARDED_BY(mutex) = "Dress";
    int32_t exportResult VX_GUARDED_BY(mutex) = 0;
    std::deque<int32_t> answers VX_GUARDED_BY(mutex);
    int32_t windowId VX_GUARDED_BY(mutex) = 7;
    bool windowIdWritten VX_GUARDED_BY(mutex) = true;

    // state
    std::deque<Call> journal VX_GUARDED_BY(mutex);
    int32_t violations VX_GUARDED_BY(mutex) = 0;
    std::vector<std::pair<int32_t, BwApiCallbackBase*>> menus VX_GUARDED_BY(mutex);
    BwApiCallbackBase* deferredCallback VX_GUARDED_BY(mutex) = nullptr;
    std::deque<Deferred> deferred VX_GUARDED_BY(mutex);
    // Unloaded: its deferred requests are dropped, those queued and those still
    // to come from its threads, until a plug-in is initialised again.
    bool pluginUnloaded VX_GUARDED_BY(mutex) = false;
    // A host with plain pointers: an unload forgets nothing of the plug-in's,
    // and its deferred requests are queued and delivered as before, also once
    // its module has gone.
    bool unloadKeepsPointers VX_GUARDED_BY(mutex) = false;
    // Deferred requests wait in the caller's thread until released: the
    // plug-in's thread is still at work while the host acts meanwhile.
    bool holdRequests VX_GUARDED_BY(mutex) = false;
    int32_t requestsHeld VX_GUARDED_BY(mutex) = 0;
    std::vector<Registration> registrations VX_GUARDED_BY(mutex);
    std::vector<std::pair<BwApiWindow, bool>> windows VX_GUARDED_BY(mutex);  // id, open
};

// Built on first use, which is at the latest when DllMain stores the main thread.
Host& TheHost() {
    static Host host;
    return host;
}

using standin::PointerText;

// Makes null visible in the journal as "(null)", and keeps std::string from being built from a
// null pointer.
std::string Text(const char* s) { return s ? std::string(s) : std::string("(null)"); }

void Journal(const char* function, std::vector<std::string> args, bool anyThread = false) {
    Host& h = TheHost();
    vx::MutexLock lock(h.mutex);
    Call c;
    c.function = function;
    c.args = std::move(args);
    for (const auto& a : c.args) c.argv.push_back(a.c_str());
    c.threadId = ::GetCurrentThreadId();
    c.onMainThread = c.threadId == h.mainThread;
    if (!c.onMainThread && !anyThread) {
        ++h.violations;
        std::fprintf(stderr, "stand-in host: %s called off the host's main thread\n", function);
        std::fflush(stderr);
        // The real host may crash or deadlock here; no test may pass over it.
        std::abort();
    }
    h.journal.push_back(std::move(c));
}

// Call it without the mutex held: the plug-in's Invoke normally calls BwApi functions, and each of
// them locks in Journal.
int32_t CallSlot1(BwApiCallbackBase* callback, BwApiGarment garment, int32_t id, const char* data) {
    // As the real host does: the object's first field is its table; Invoke is entry 1.
    auto* table = *reinterpret_cast<BwApiCallbackTable* const*>(callback);
    return table->invoke(callback, garment, id, data);
}

// The real host writes a binary FBX file to the request's "path".
// Read as a strict host would: a request that is not conforming JSON, or has no
// string "path", is refused.
bool WriteExportFile(const std::string& request) {
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object and so is refused by the next check.
    const auto doc = nlohmann::json::parse(request, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return false;
    const auto path = doc.find("path");
    if (path == doc.end() || !path->is_string()) return false;
    std::ofstream out(vx::Utf8Path(path->get<std::string>()), std::ios::binary | std::ios::trunc);
    static const char header[] = "Kaydara FBX Binary  \0\x1a\0";
    // The header contains zero bytes, so it is written by size and not as a C string. sizeof
    // counts 24 with the literal's terminator, and 23 bytes go to the file.
    out.write(header, sizeof header - 1);
    out << "stand-in export\n";
    // If the file could not be opened, the stream has already failed, the writes do nothing and
    // this gives false.
    return static_cast<bool>(out);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        vx::MutexLock lock(TheHost().mutex);
        TheHost().mainThread = ::GetCurrentThreadId();
    }
    return TRUE;
}

extern "C" {

// The caller owns the handle and gives it back through BwApiStringRelease.
BwApiStringHandle BwApiStringCreate(void) {
    auto* s = new BwApiStringData;
    Journal("BwApiStringCreate", {PointerText(s)});
    return s;
}

// The text belongs to the handle: the pointer holds until the handle is released or another call
// writes to it.
const char* BwApiStringGet(BwApiStringHandle s) {
    Journal("BwApiStringGet", {PointerText(s)});
    return s ? s->text.c_str() : nullptr;
}

void BwApiStringRelease(BwApiStringHandle s) {
    Journal("BwApiStringRelease", {PointerText(s)});
    delete s;
}

int32_t BwApiHostApplicationGet(BwApiStringHandle out) {
    Journal("BwApiHostApplicationGet", {PointerText(out)});
    vx::MutexLock lock(TheHost().mutex);
    if (out) out->text = TheHost().hostText;
    return 0;
}

int32_t BwApiIdentifierSet(const char* identifier) {
    Journal("BwApiIdentifierSet", {Text(identifier)});
    vx::MutexLock lock(TheHost().mutex);
    TheHost().pluginUnloaded = false;
    return 0;
}

int32_t BwApiPluginNameSet(const char* name) {
    Journal("BwApiPluginNameSet", {Text(name)});
    return 0;
}

int32_t BwApiMenuFunctionAdd(const char* label, BwApiCallbackBase* callback, int32_t id) {
    Journal("BwApiMenuFunctionAdd", {Text(label), PointerText(callback), std::to_string(id)});
    vx::MutexLock lock(TheHost().mutex);
    TheHost().menus.emplace_back(id, callback);
    return 0;
}

int32_t BwApiMenuFunctionReloadAdd(void) {
    Journal("BwApiMenuFunctionReloadAdd", {});
    return 0;
}

int32_t BwApiGarmentNameGet(BwApiGarment garment, BwApiStringHandle out) {
    Journal("BwApiGarmentNameGet", {PointerText(garment), PointerText(out)});
    vx::MutexLock lock(TheHost().mutex);
    if (out) out->text = TheHost().garmentName;
    return 0;
}

int32_t BwApiRenderExport3DObject(BwApiGarment garment, const char* request) {
    Journal("BwApiRenderExport3DObject", {PointerText(garment), Text(request)});
    int32_t result;
    {
        vx::MutexLock lock(TheHost().mutex);
        result = TheHost().exportResult;
    }
    if (result == 0 && !(request && WriteExportFile(request))) result = -2;
    return result;
}

int32_t BwApiWndMessageBox(const char* text, int32_t type, int32_t* answer) {
    Journal("BwApiWndMessageBox", {Text(text), std::to_string(type)});
    Host& h = TheHost();
    vx::MutexLock lock(h.mutex);
    int32_t a = kDefaultAnswer;
    if (!h.answers.empty()) {
        a = h.answers.front();
        h.answers.pop_front();
    }
    if (answer) *answer = a;
    return 0;
}

int32_t BwApiUpdateSessionFunctionSet_v2(BwApiCallbackBase* callback) {
    Journal("BwApiUpdateSessionFunctionSet_v2", {PointerText(callback)});
    vx::MutexLock lock(TheHost().mutex);
    TheHost().deferredCallback = callback;
    return 0;
}

int32_t BwApiUpdateSessionFunctionRequest_v2(const char* identifier, int32_t kind, const char* data) {
    Journal("BwApiUpdateSessionFunctionRequest_v2", {Text(identifier), std::to_string(kind), Text(data)},
            /*anyThread=*/true);
    Host& h = TheHost();
    {
        vx::MutexLock lock(h.mutex);
        if (h.holdRequests) {
            ++h.requestsHeld;
            while (!h.requestsReleased.WaitFor(h.mutex, std::chrono::hours(1),
                                               [&]() VX_REQUIRES(h.mutex) { return !h.holdRequests; })) {}
            --h.requestsHeld;
        }
        if (h.pluginUnloaded) return 0;
        h.deferred.push_back({kind, Text(data)});
    }
    h.deferredArrived.NotifyAll();
    return 0;
}

int32_t BwApiWndHTMLCreateUrl(const char* url, const char* title, const char* options, BwApiWndRect rect,
                              BwApiWindow* window) {
    Journal("BwApiWndHTMLCreateUrl", {Text(url), Text(title), Text(options),
                                      std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
                                          std::to_string(rect.width) + "," + std::to_string(rect.height)});
    Host& h = TheHost();
    vx::MutexLock lock(h.mutex);
    if (!h.windowIdWritten) return -1;
    if (window) *window = h.windowId;
    h.windows.emplace_back(h.windowId, true);
    return 0;
}

int32_t BwApiWndHTMLEventRegister(BwApiWindow window, int32_t eventKind, BwApiCallbackBase* callback,
                                  int32_t callbackId) {
    Journal("BwApiWndHTMLEventRegister",
            {std::to_string(window), std::to_string(eventKind), PointerText(callback), std::to_string(callbackId)});
    vx::MutexLock lock(TheHost().mutex);
    TheHost().registrations.push_back({window, eventKind, callback, callbackId});
    return 0;
}

int32_t BwApiWndHTMLMessageSend(BwApiWindow window, const char* text) {
    Journal("BwApiWndHTMLMessageSend", {std::to_string(window), Text(text)});
    return 0;
}

int32_t BwApiWndHTMLClose(BwApiWindow window) {
    Journal("BwApiWndHTMLClose", {std::to_string(window)});
    vx::MutexLock lock(TheHost().mutex);
    for (auto& w : TheHost().windows)
        if (w.first == window) w.second = false;
    return 0;
}

// ---- controls ----

void StandInReset(void) {
    Host& h = TheHost();
    vx::MutexLock lock(h.mutex);
    h.mainThread = ::GetCurrentThreadId();
    h.hostText = R"({"name":"VStitcher","version":"2019.1.340"})";
    h.garmentName = "Dress";
    h.exportResult = 0;
    h.answers.clear();
    h.windowId = 7;
    h.windowIdWritten = true;
    h.journal.clear();
    h.violations = 0;
    h.menus.clear();
    h.deferredCallback = nullptr;
    h.deferred.clear();
    h.pluginUnloaded = false;
    h.unloadKeepsPointers = false;
    h.holdRequests = false;
    h.registrations.clear();
    h.windows.clear();
    h.requestsReleased.NotifyAll();
}

void StandInSetHostText(const char* text) {
    vx::MutexLock lock(TheHost().mutex);
    TheHost().hostText = Text(text);
}

void StandInSetGarmentName(const char* name) {
    vx::MutexLock lock(TheHost().mutex);
    TheHost().garmentName = Text(name);
}

void StandInSetExportResult(int32_t result) {
    vx::MutexLock lock(TheHost().mutex);
    TheHost().exportResult = result;
}

void StandInQueueMessageBoxAnswer(int32_t answer) {
    vx::MutexLock lock(TheHost().mutex);
    TheHost().answers.push_back(answer);
}

void StandInSetWindowId(int32_t id, int32_t written) {
    vx::MutexLock lock(TheHost().mutex);
    TheHost().windowId = id;
    TheHost().windowIdWritten = written != 0;
}

int32_t StandInJournalCount(void) {
    vx::MutexLock lock(TheHost().mutex);
    return static_cast<int32_t>(TheHost().journal.size());
}

int32_t StandInJournalAt(int32_t index, StandInCall* out) {
    Host& h = TheHost();
    vx::MutexLock lock(h.mutex);
    if (!out || index < 0 || static_cast<size_t>(index) >= h.journal.size()) return 0;
    const Call& c = h.journal[static_cast<size_t>(index)];
    *out = {c.function.c_str(), static_cast<int32_t>(c.argv.size()), c.argv.data(), c.threadId, c.onMainThread ? 1 : 0};
    return 1;
}

int32_t StandInViolationCount(void) {
    vx::MutexLock lock(TheHost().mutex);
    return TheHost().violations;
}

int32_t StandInInvokeMenu(int32_t id, BwApiGarment garment, int32_t* result) {
    BwApiCallbackBase* callback = nullptr;
    {
        vx::MutexLock lock(TheHost().mutex);
        for (const auto& m : TheHost().menus)
            if (m.first == id) callback = m.second;
    }
    if (!callback) return 0;
    const int32_t r = CallSlot1(callback, garment, id, "");
    if (result) *result = r;
    return 1;
}

int32_t StandInDeliverDeferred(int32_t timeoutMs) {
    Host& h = TheHost();
    std::deque<Deferred> pending;
    BwApiCallbackBase* callback = nullptr;
    {
        vx::MutexLock lock(h.mutex);
        h.deferredArrived.WaitFor(h.mutex, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                  [&]() VX_REQUIRES(h.mutex) { return !h.deferred.empty(); });
        pending.swap(h.deferred);
        callback = h.deferredCallback;
    }
    int32_t delivered = 0;
    for (const auto& request : pending) {
        if (!callback) continue;  // nothing registered: the request is lost, as in the host
        // The request's kind comes back as the callback id.
        CallSlot1(callback, nullptr, request.kind, request.data.c_str());
        ++delivered;
    }
    return delivered;
}

int32_t StandInDeferredQueued(void) {
    vx::MutexLock lock(TheHost().mutex);
    return static_cast<int32_t>(TheHost().deferred.size());
}

int32_t StandInRaiseHtmlEvent(BwApiWindow window, int32_t kind, const char* data, int32_t* lastResult) {
    std::vector<Registration> matching;
    {
        vx::MutexLock lock(TheHost().mutex);
        for (const auto& r : TheHost().registrations)
            if (r.window == window && r.kind == kind) matching.push_back(r);
    }
    for (const auto& r : matching) {
        const int32_t result = CallSlot1(r.callback, nullptr, r.callbackId, data);
        if (lastResult) *lastResult = result;
    }
    return static_cast<int32_t>(matching.size());
}

int32_t StandInWindowOpen(BwApiWindow window) {
    vx::MutexLock lock(TheHost().mutex);
    int32_t open = 0;  // the latest window of that id decides
    for (const auto& w : TheHost().windows)
        if (w.first == window) open = w.second ? 1 : 0;
    return open;
}

void StandInForgetPlugin(void) {
    Host& h = TheHost();
    vx::MutexLock lock(h.mutex);
    if (h.unloadKeepsPointers) return;
    h.menus.clear();
    h.deferredCallback = nullptr;
    h.deferred.clear();
    h.pluginUnloaded = true;
    h.registrations.clear();
}

void StandInSetUnloadKeepsPointers(int32_t keep) {
    vx::MutexLock lock(TheHost().mutex);
    TheHost().unloadKeepsPointers = keep != 0;
}

void StandInHoldRequests(int32_t hold) {
    Host& h = TheHost();
    {
        vx::MutexLock lock(h.mutex);
        h.holdRequests = hold != 0;
    }
    h.requestsReleased.NotifyAll();
}

int32_t StandInRequestsHeld(void) {
    vx::MutexLock lock(TheHost().mutex);
    return TheHost().requestsHeld;
}

}  // extern "C"
