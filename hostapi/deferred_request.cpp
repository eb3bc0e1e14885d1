#include "hostapi/deferred_request.h"

#include "base/guard.h"
#include "hostapi/BWPluginAPI.h"
#include "hostapi/plugin_descriptor.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

namespace vx {
namespace {

std::atomic<bool> ThePin{false};

// No FreeLibrary, the host's or a worker's, unmaps a pinned module: a call the
// host delivers after its unload still finds our code. Pinning twice, when two
// threads get here at once, costs nothing more.
bool PinThisModule() noexcept {
    if (ThePin.load(std::memory_order_acquire)) return true;
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&PinThisModule)), &self))
        return false;
    ThePin.store(true, std::memory_order_release);
    return true;
}

}  // namespace

bool PostDeferredMessage(DeferredMessage message) noexcept {
    // Pinned before the host has the request: it may deliver it at any moment after.
    if (!PinThisModule()) return false;
    // False when there is no memory for the message or its key.
    return Guarded(false, [&] {
        const std::string key = TheDeferredQueue().Post(std::move(message));
        BwApiUpdateSessionFunctionRequest_v2(kPluginDescriptor.identifier, kDeferredMessageKind, key.c_str());
        return true;
    });
}

}  // namespace vx
