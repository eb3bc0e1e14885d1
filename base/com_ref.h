// A COM interface pointer that releases its reference at the end of its
// scope, after WIL's com_ptr. Needs no COM library: Release is the object's own.
#pragma once

#include <unknwn.h>

#include <utility>

namespace vx {

template <typename T>
class ComRef {
public:
    ComRef() noexcept = default;
    // Takes over a reference the caller holds.
    explicit ComRef(T* p) noexcept : p_(p) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p_(other.release()) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~ComRef() { reset(); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // For out-parameters that give an interface of this type: releases what
    // is held and hands out the slot.
    T** put() noexcept {
        reset();
        return &p_;
    }
    // The same for calls that take the interface's id and a void** (CoCreateInstance).
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    T* release() noexcept { return std::exchange(p_, nullptr); }
    void reset(T* p = nullptr) noexcept {
        if (T* old = std::exchange(p_, p)) old->Release();
    }

private:
    T* p_ = nullptr;
};

}  // namespace vx
