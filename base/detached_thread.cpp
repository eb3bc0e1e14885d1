#include "base/detached_thread.h"

#include "base/unique_handle.h"

#include <windows.h>

namespace vx {
namespace {

struct PoolStart {
    DetachedBody body;
    HMODULE self;  // this module's reference, the pool's to give back
};

void CALLBACK DetachedMain(PTP_CALLBACK_INSTANCE instance, void* parameter) {
    const PoolStart start = *static_cast<PoolStart*>(parameter);
    delete static_cast<PoolStart*>(parameter);
    // Given back by the pool once this function has returned: the host may
    // unload the plug-in meanwhile, and no code of this module may run after
    // its last reference is gone.
    ::FreeLibraryWhenCallbackReturns(instance, start.self);
    // Every body may wait for long (a renderer, a modal picker, the shell): the
    // pool keeps another worker ready for the process's other callbacks.
    ::CallbackMayRunLong(instance);
    start.body.run(start.body.state);
    start.body.destroy(start.body.state);
}

}  // namespace

bool StartDetached(DetachedBody body) noexcept {
    // Taken before the callback is queued: the module cannot go away between
    // the hand-off and the callback's first instruction.
    UniqueModule self;
    PoolStart* start = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&DetachedMain)), self.put()))
        start = Guarded(static_cast<PoolStart*>(nullptr), [&] { return new PoolStart{body, self.get()}; });
    if (start) {
        // The process's pool, not a thread started per call: starting one costs
        // the caller, often the host's thread, ten times as much.
        if (::TrySubmitThreadpoolCallback(&DetachedMain, start, nullptr)) {
            self.release();  // the callback's now
            return true;
        }
        delete start;
    }
    body.destroy(body.state);
    return false;
}

}  // namespace vx
