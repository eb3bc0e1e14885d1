#include "base/detached_thread.h"

#include "base/unique_handle.h"

#include <windows.h>

namespace vx {
namespace {

struct ThreadStart {
    DetachedBody body;
    HMODULE self;  // this module's reference, the thread's to give back
};

DWORD WINAPI DetachedMain(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.body.run(start.body.state);
    start.body.destroy(start.body.state);
    // The last act: the host may have unloaded the plug-in meanwhile, and no
    // code of this module may run after its last reference is gone.
    ::FreeLibraryAndExitThread(start.self, 0);
}

}  // namespace

bool StartDetached(DetachedBody body) noexcept {
    // Taken before the thread exists: the module cannot go away between the
    // thread's start and its first instruction.
    UniqueModule self;
    ThreadStart* start = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&DetachedMain)), self.put()))
        start = Guarded(static_cast<ThreadStart*>(nullptr), [&] { return new ThreadStart{body, self.get()}; });
    if (start) {
        const UniqueHandleKernel thread(::CreateThread(nullptr, 0, &DetachedMain, start, 0, nullptr));
        if (thread) {
            self.release();  // the thread's now; closing its handle detaches it
            return true;
        }
        delete start;
    }
    body.destroy(body.state);
    return false;
}

}  // namespace vx
