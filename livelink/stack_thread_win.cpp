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

constexpr ULONG_PTR kStackMargin = 64 * 1024;  // guard pages and what the caller still needs

// Whether the calling thread's own stack has that much room left below this frame.
bool RoomOnThisStack(size_t bytes) {
    using LimitsFn = VOID(WINAPI*)(PULONG_PTR, PULONG_PTR);
    static const auto limits = reinterpret_cast<LimitsFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetCurrentThreadStackLimits")));
    if (!limits) return false;
    ULONG_PTR low = 0, high = 0;
    limits(&low, &high);
    const auto here = reinterpret_cast<ULONG_PTR>(&low);
    return here > low && here - low > bytes + kStackMargin;
}

}  // namespace

bool RunWithStack(size_t stackBytes, void (*body)(void*), void* context) {
    if (RoomOnThisStack(stackBytes)) {
        body(context);
        return true;
    }
    Call call{body, context};
    // Only address space is reserved; pages are committed as the stack grows.
    UniqueHandleKernel thread(
        ::CreateThread(nullptr, stackBytes, Run, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return false;
    ::WaitForSingleObject(thread.get(), INFINITE);
    return true;
}

}  // namespace vx
