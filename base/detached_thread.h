// Work nobody waits for, run on a worker of the process's thread pool: it
// keeps the module loaded while it runs, so the host may unload the plug-in at
// any time. Each body has the worker to itself until it returns, and may wait,
// show a modal window or enter a COM apartment, so long as it leaves the
// thread as it found it.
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

// `f` runs once on a pool worker, nothing it throws leaving it, and is
// destroyed there; when the pool takes nothing, it is destroyed here unrun and
// the answer is false.
template <typename F>
bool StartDetachedThread(F&& f) noexcept {
    using Body = std::decay_t<F>;
    Body* state = Guarded(static_cast<Body*>(nullptr), [&] { return new Body(std::forward<F>(f)); });
    if (!state) return false;
    return StartDetached({state, [](void* s) noexcept { Guarded([s] { (*static_cast<Body*>(s))(); }); },
                          [](void* s) noexcept { delete static_cast<Body*>(s); }});
}

}  // namespace vx
