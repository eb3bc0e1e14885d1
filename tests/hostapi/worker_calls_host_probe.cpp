// A worker that shows a message box itself instead of handing its text to the
// host's thread: with VX_PLANT_WORKER_CALL defined this must not build under
// clang, as the call needs the host's thread. Without it, the same file builds,
// so the refusal is the analysis's and not some other error.
#include "base/detached_thread.h"
#include "hostapi/BWPluginAPI.h"
#include "hostapi/message_box.h"

#include <cstdint>

bool AskFromAWorker() {
    return vx::StartDetachedThread([] {
#if defined(VX_PLANT_WORKER_CALL)
        int32_t answer = 0;
        BwApiWndMessageBox("from a worker", vx::kMessageBoxNotice, &answer);
#endif
    });
}

int32_t AskOnTheHostsThread() VX_REQUIRES(vx::TheHostThread) {
    int32_t answer = 0;
    return BwApiWndMessageBox("on the host's thread", vx::kMessageBoxNotice, &answer);
}
