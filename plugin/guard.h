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

}  // namespace vx
