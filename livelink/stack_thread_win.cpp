#include "livelink/stack_thread.h"

#include "win/unique_handle.h"

#include <windows.h>

namespace vx {
namespace {

struct Call {
    void (*body)(void*);
    void* context;
};

DWORD WINAPI Run(void* parameter) {
    const auto* call = static_cast<const Call*>(parameter);
    call->body(call->context);
    return 0;
}

}  // namespace

bool RunWithStack(size_t stackBytes, void (*body)(void*), void* context) {
    Call call{body, context};
    // Only address space is reserved; pages are committed as the stack grows.
    UniqueHandleKernel thread(
        ::CreateThread(nullptr, stackBytes, Run, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return false;
    ::WaitForSingleObject(thread.get(), INFINITE);
    return true;
}

}  // namespace vx
