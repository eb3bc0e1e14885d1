// Work nobody waits for, run off the caller's thread while it keeps the module
// loaded, so the host may unload the plug-in at any time.
//
// StartDetachedThread runs it on a worker of the process's thread pool. Each
// body has the worker to itself until it returns and may wait, but the
// worker is the host's and its other libraries' too: a body must leave it in
// no COM apartment and with no window of ours. Work that enters an apartment
// or makes windows (a modal picker, the shell) runs on a thread of the
// module's own instead (StartOwnThread), which ends with the work and takes
// its apartment and windows with it.
#pragma once

#include "base/guard.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace vx {

// What the worker runs, its owner type erased.
struct DetachedBody {
    void* state;
    void (*run)(void* state) noexcept;
    void (*destroy)(void* state) noexcept;
};

// Queues `body` to the pool. The module's reference is taken here, before the
// body is queued, and given back by the pool after the body has run, been
// destroyed and returned. False when the pool took nothing; the body is then
// destroyed here, without having run.
bool StartDetached(DetachedBody body) noexcept;

// Starts a thread for `body`. The module's reference is taken here, before
// the thread exists, and given back by the thread as it ends, once the body
// has run and been destroyed. Starting a thread costs its caller about ten
// times as much as queuing to the pool: never from the host's thread. False
// when no thread was started; the body is then destroyed here, without having run.
bool StartOwn(DetachedBody body) noexcept;

namespace detail {

template <typename F>
bool StartBody(bool (*start)(DetachedBody) noexcept, F&& f) noexcept {
    using Body = std::decay_t<F>;
    Body* state = Guarded(static_cast<Body*>(nullptr), [&] { return new Body(std::forward<F>(f)); });
    if (!state) return false;
    return start({state, [](void* s) noexcept { Guarded([s] { (*static_cast<Body*>(s))(); }); },
                  [](void* s) noexcept { delete static_cast<Body*>(s); }});
}

}  // namespace detail

// `f` runs once on a pool worker, nothing it throws leaving it, and is
// destroyed there; when the pool takes nothing, it is destroyed here unrun and
// the answer is false.
template <typename F>
bool StartDetachedThread(F&& f) noexcept {
    return detail::StartBody(&StartDetached, std::forward<F>(f));
}

// `f` runs once on a thread of the module's own, nothing it throws leaving
// it, and is destroyed there; when no thread starts, it is destroyed here
// unrun and the answer is false.
template <typename F>
bool StartOwnThread(F&& f) noexcept {
    return detail::StartBody(&StartOwn, std::forward<F>(f));
}

}  // namespace vx
