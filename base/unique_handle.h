// One RAII owner for every kind of Windows handle, after WIL's unique_any:
// each kind is an alias of UniqueAnyT, keyed by the function that closes it,
// the value an empty owner holds and, where the API has two, the other value
// that is never a handle either. Records that hold handles (what
// CreateProcessW fills in) have UniqueStruct.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <utility>

namespace vx {

template <typename Pointer, auto Close, std::intptr_t Empty, std::intptr_t AlsoInvalid = Empty>
class UniqueAnyT {
public:
    using pointer = Pointer;

    static pointer invalid() noexcept { return As<Empty>(); }
    // Whether `h` is something to close: neither of the two values that mean none.
    static bool IsValid(pointer h) noexcept { return h != As<Empty>() && h != As<AlsoInvalid>(); }

    UniqueAnyT() noexcept = default;
    explicit UniqueAnyT(pointer h) noexcept : h_(h) {}
    UniqueAnyT(const UniqueAnyT&) = delete;
    UniqueAnyT& operator=(const UniqueAnyT&) = delete;
    UniqueAnyT(UniqueAnyT&& other) noexcept : h_(other.release()) {}
    UniqueAnyT& operator=(UniqueAnyT&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueAnyT() { reset(); }

    pointer get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return IsValid(h_); }

    // For out-parameters of Win32 calls: closes what is held and hands out the slot.
    pointer* put() noexcept {
        reset();
        return &h_;
    }
    pointer release() noexcept { return std::exchange(h_, invalid()); }
    void reset(pointer h = invalid()) noexcept {
        pointer old = std::exchange(h_, h);
        if (IsValid(old)) static_cast<void>(Close(old));
    }

private:
    template <std::intptr_t Value>
    static pointer As() noexcept {
        if constexpr (Value == 0)
            return nullptr;
        else
            return reinterpret_cast<pointer>(Value);
    }

    pointer h_ = invalid();
};

// Null means none.
template <typename Pointer, auto Close>
using UniqueAny = UniqueAnyT<Pointer, Close, 0>;

// Kernel handles: CreateFileW and CreateToolhelp32Snapshot fail with
// INVALID_HANDLE_VALUE, CreateThread, CreateEventW and OpenProcess with null,
// so both kinds take neither for a handle, whichever call it came from. They
// differ only in what an empty owner holds, as WIL's unique_hfile and
// unique_handle do. (GetCurrentProcess's pseudo-handle is INVALID_HANDLE_VALUE
// too; it is never owned.)
using UniqueHandleKernel = UniqueAnyT<HANDLE, &::CloseHandle, 0, -1>;
using UniqueFileHandle = UniqueAnyT<HANDLE, &::CloseHandle, -1, 0>;

using UniqueHKey = UniqueAny<HKEY, &::RegCloseKey>;
using UniqueModule = UniqueAny<HMODULE, &::FreeLibrary>;

// A C runtime file (_wfopen). Closed through a function of our own: the
// standard library's functions are not ours to take the address of.
inline int CloseStdioFile(FILE* file) noexcept { return std::fclose(file); }
using UniqueFile = UniqueAny<FILE*, &CloseStdioFile>;

// A record some call fills in with things to close, after WIL's unique_struct:
// Close(record) closes what it holds, however little of it is filled in.
// What else the record says stays readable for as long as the owner lives.
template <typename T, auto Close>
class UniqueStruct {
public:
    UniqueStruct() noexcept = default;
    explicit UniqueStruct(const T& value) noexcept : value_(value) {}
    UniqueStruct(const UniqueStruct&) = delete;
    UniqueStruct& operator=(const UniqueStruct&) = delete;
    UniqueStruct(UniqueStruct&& other) noexcept : value_(other.release()) {}
    UniqueStruct& operator=(UniqueStruct&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueStruct() { reset(); }

    const T& get() const noexcept { return value_; }
    const T* operator->() const noexcept { return &value_; }

    // For the call's out-parameter: closes what is held and hands out the record.
    T* put() noexcept {
        reset();
        return &value_;
    }
    T release() noexcept { return std::exchange(value_, T{}); }
    void reset(const T& value = T{}) noexcept {
        const T old = std::exchange(value_, value);
        Close(old);
    }

private:
    T value_{};
};

inline void CloseProcessInformation(const PROCESS_INFORMATION& info) noexcept {
    if (UniqueHandleKernel::IsValid(info.hThread)) ::CloseHandle(info.hThread);
    if (UniqueHandleKernel::IsValid(info.hProcess)) ::CloseHandle(info.hProcess);
}

// What CreateProcessW fills in: both handles are closed with the owner.
using UniqueProcessInformation = UniqueStruct<PROCESS_INFORMATION, &CloseProcessInformation>;

}  // namespace vx
