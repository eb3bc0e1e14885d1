// Nothing may escape into the host: an exception crossing Invoke or the entry
// point would end the host's process.
#pragma once

#include <cstdint>
#include <utility>

namespace vx {

template <typename F>
int32_t Guarded(int32_t onFailure, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return onFailure;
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
