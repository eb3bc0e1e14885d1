// One RAII owner for every kind of Windows handle: each kind is an alias of
// UniqueAnyT, keyed by the function that closes it and the value that means
// "none" (null for most, INVALID_HANDLE_VALUE for files and snapshots).
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

namespace vx {

template <typename Pointer, auto Close, std::intptr_t InvalidValue>
class UniqueAnyT {
public:
    using pointer = Pointer;

    static pointer invalid() noexcept {
        if constexpr (InvalidValue == 0)
            return nullptr;
        else
            return reinterpret_cast<pointer>(InvalidValue);
    }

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
    explicit operator bool() const noexcept { return h_ != invalid(); }

    // For out-parameters of Win32 calls: closes what is held and hands out the slot.
    pointer* put() noexcept {
        reset();
        return &h_;
    }
    pointer release() noexcept { return std::exchange(h_, invalid()); }
    void reset(pointer h = invalid()) noexcept {
        pointer old = std::exchange(h_, h);
        if (old != invalid()) static_cast<void>(Close(old));
    }

private:
    pointer h_ = invalid();
};

// Null means none.
template <typename Pointer, auto Close>
using UniqueAny = UniqueAnyT<Pointer, Close, 0>;
// INVALID_HANDLE_VALUE means none: CreateFileW's and CreateToolhelp32Snapshot's handles.
template <typename Pointer, auto Close>
using UniqueAnyInvalid = UniqueAnyT<Pointer, Close, -1>;

using UniqueHKey = UniqueAny<HKEY, &::RegCloseKey>;
using UniqueHandleKernel = UniqueAny<HANDLE, &::CloseHandle>;
using UniqueFileHandle = UniqueAnyInvalid<HANDLE, &::CloseHandle>;
using UniqueModule = UniqueAny<HMODULE, &::FreeLibrary>;

// What CreateProcessW fills in: both handles are closed with the owner, and
// the ids stay readable for as long as it lives.
class UniqueProcessInformation {
public:
    UniqueProcessInformation() noexcept = default;
    UniqueProcessInformation(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation& operator=(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation(UniqueProcessInformation&& other) noexcept : info_(std::exchange(other.info_, {})) {}
    UniqueProcessInformation& operator=(UniqueProcessInformation&& other) noexcept {
        if (this != &other) {
            reset();
            info_ = std::exchange(other.info_, {});
        }
        return *this;
    }
    ~UniqueProcessInformation() { reset(); }

    // For CreateProcessW's last parameter: closes what is held and hands out the record.
    PROCESS_INFORMATION* put() noexcept {
        reset();
        return &info_;
    }
    const PROCESS_INFORMATION& get() const noexcept { return info_; }
    DWORD processId() const noexcept { return info_.dwProcessId; }

    void reset() noexcept {
        if (info_.hThread) ::CloseHandle(info_.hThread);
        if (info_.hProcess) ::CloseHandle(info_.hProcess);
        info_ = {};
    }

private:
    PROCESS_INFORMATION info_{};
};

}  // namespace vx
