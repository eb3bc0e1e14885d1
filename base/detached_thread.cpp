#include "base/detached_thread.h"

#include "base/unique_handle.h"

#include <windows.h>

namespace vx {
namespace {

// A body with the module's reference it holds until it has returned.
struct Start {
    DetachedBody body;
    HMODULE self;  // the reference, the pool's or the thread's to give back
};

void CALLBACK DetachedMain(PTP_CALLBACK_INSTANCE instance, void* parameter) {
    const Start start = *static_cast<Start*>(parameter);
    delete static_cast<Start*>(parameter);
    // Given back by the pool once this function has returned: the host may
    // unload the plug-in meanwhile, and no code of this module may run after
    // its last reference is gone.
    ::FreeLibraryWhenCallbackReturns(instance, start.self);
    // Every body may wait for long (a renderer, the registry on a share that
    // has gone away): the pool keeps another worker ready for the process's
    // other callbacks.
    ::CallbackMayRunLong(instance);
    start.body.run(start.body.state);
    start.body.destroy(start.body.state);
}

DWORD WINAPI OwnMain(void* parameter) {
    const Start start = *static_cast<Start*>(parameter);
    delete static_cast<Start*>(parameter);
    start.body.run(start.body.state);
    start.body.destroy(start.body.state);
    // The thread's reference may be the module's last: kernel32 gives it back
    // and ends the thread, so no code of the module runs once it is unmapped.
    ::FreeLibraryAndExitThread(start.self, 0);
}

// The body and a reference on this module, taken now so that the module
// cannot go away between the hand-off and the body's first instruction; null
// (and the body destroyed) when either cannot be had.
Start* Prepare(DetachedBody body) noexcept {
    UniqueModule self;
    Start* start = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&DetachedMain)), self.put()))
        start = Guarded(static_cast<Start*>(nullptr), [&] { return new Start{body, self.get()}; });
    if (start) {
        self.release();  // the start's now
        return start;
    }
    body.destroy(body.state);
    return nullptr;
}

// Gives back what Prepare took when nothing ran the body.
void Abandon(Start* start) noexcept {
    const UniqueModule self(start->self);
    start->body.destroy(start->body.state);
    delete start;
}

}  // namespace

bool StartDetached(DetachedBody body) noexcept {
    Start* start = Prepare(body);
    if (!start) return false;
    // The process's pool, not a thread started per call: starting one costs
    // the caller, often the host's thread, ten times as much.
    if (::TrySubmitThreadpoolCallback(&DetachedMain, start, nullptr)) return true;
    Abandon(start);
    return false;
}

bool StartOwn(DetachedBody body) noexcept {
    Start* start = Prepare(body);
    if (!start) return false;
    const UniqueHandleKernel thread(::CreateThread(nullptr, 0, &OwnMain, start, 0, nullptr));
    if (thread) return true;
    Abandon(start);
    return false;
}

}  // namespace vx
