// A thread nobody waits for, started from this module: it keeps the module
// loaded while it runs, so the host may unload the plug-in at any time.
#pragma once

#include "base/guard.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace vx {

// What the thread runs, its owner type erased.
struct DetachedBody {
    void* state;
    void (*run)(void* state) noexcept;
    void (*destroy)(void* state) noexcept;
};

// Starts the thread on `body`. The module's reference is taken here, before
// the thread exists, and given back by the thread's very last instruction,
// after the body has run and been destroyed. False when no thread could be
// started; the body is then destroyed here, without having run.
bool StartDetached(DetachedBody body) noexcept;

// `f` runs once on a detached thread of its own, nothing it throws leaving it,
// and is destroyed on that thread; without a thread, it is destroyed here
// unrun and the answer is false.
template <typename F>
bool StartDetachedThread(F&& f) noexcept {
    using Body = std::decay_t<F>;
    Body* state = Guarded(static_cast<Body*>(nullptr), [&] { return new Body(std::forward<F>(f)); });
    if (!state) return false;
    return StartDetached({state, [](void* s) noexcept { Guarded([s] { (*static_cast<Body*>(s))(); }); },
                          [](void* s) noexcept { delete static_cast<Body*>(s); }});
}

}  // namespace vx
