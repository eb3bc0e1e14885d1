/*
 * Runs the body on a new joinable thread at each call and blocks until it ends, so callers see an
 * ordinary synchronous call.
 */
#include "livelink/stack_thread.h"

#include <pthread.h>

namespace vx {
namespace {

struct Call {
    void (*body)(void*);
    void* context;
};

void* Run(void* parameter) {
    const auto* call = static_cast<const Call*>(parameter);
    call->body(call->context);
    return nullptr;
}

}  // namespace

bool RunWithStack(size_t stackBytes, void (*body)(void*), void* context) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, stackBytes);
    // Lives in this frame, which the join below keeps in place until Run has finished reading it.
    Call call{body, context};
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, Run, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
}

}  // namespace vx
