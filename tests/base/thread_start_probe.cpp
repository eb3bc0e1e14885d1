// A module of its own that hands work off the way the plug-in does, so that
// a test can unload it while the work still runs.
#include "base/detached_thread.h"

#include <windows.h>

// Starts a body, on a pool worker or on a thread of the module's own, that
// waits for `release` and then still runs this module's code, the last of
// which sets `finished`. False when it was not started.
extern "C" __declspec(dllexport) bool StartWaitingBody(bool ownThread, HANDLE release, HANDLE finished) {
    const auto body = [release, finished] {
        ::WaitForSingleObject(release, 20'000);
        // Code of this module after the wait: unmapped by then, it would crash.
        ::Sleep(50);
        ::SetEvent(finished);
    };
    return ownThread ? vx::StartOwnThread(body) : vx::StartDetachedThread(body);
}
