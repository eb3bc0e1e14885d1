// How the plug-in fails, in one place.
//
// No exception leaves an Invoke, BwApiPluginInit or the body of a thread the
// plug-in starts: one crossing into the host, or off the end of a thread, ends
// the host's process. Exceptions stay inside the code that raised them, and
// only Guarded, below, turns one into a value. Between our own functions a
// failure is a value, of the kind that reads best where it is used:
// - text that names something (a folder, a setting): empty, meaning none;
// - something that may be missing (a registry value, a copied reply, a picked
//   folder, a started query, the log file): nullopt or a null pointer;
// - a step that works or does not (a save, a parse, a worker's start): false;
// - an outcome with more than two ends: a small scoped enum (ImportStatus), or
//   a result that reads the right way round and says what went wrong
//   (RenderResult, ExportClaim);
// - toward the host: the 32-bit integer it is given, made once, where the host
//   calls in (BwApiPluginInit, the callback tables, the menu's Invoke).
// Every exception gives the same answer: running out of memory nowhere needs
// an answer of its own.
#pragma once

#include <type_traits>
#include <utility>

namespace vx {

// The body's result, or `onFailure` when it throws. Used where CATCH_RETURN
// would be: around a whole body, or around each step that must not keep the
// others from running.
template <typename F, typename R = std::invoke_result_t<F>>
[[nodiscard]] R Guarded(std::type_identity_t<R> onFailure, F&& body) noexcept {
    static_assert(!std::is_reference_v<R>, "the failure value is given back by value");
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return onFailure;
    }
}

// For a body that gives nothing: whether it ran to its end without throwing.
template <typename F>
bool Guarded(F&& body) noexcept {
    static_assert(std::is_void_v<std::invoke_result_t<F>>, "a body with a result takes Guarded(onFailure, body)");
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        return false;
    }
}

// Runs `f` when the scope is left, by return or by exception, unless dismissed.
// `f` must not throw: it runs in a destructor.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() {
        if (armed_) f_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() noexcept { armed_ = false; }

private:
    F f_;
    bool armed_ = true;
};

}  // namespace vx
