// A function of a loaded module, looked up by name and typed by the caller.
#pragma once

#include <windows.h>

#include <type_traits>

namespace vx {

// Null when the module is null (a library that did not load: nothing is
// looked up) or does not export the name. `Fn` must be the function's own
// pointer type: nothing checks the export's signature.
template <typename Fn>
Fn GetProc(HMODULE module, const char* name) noexcept {
    static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                  "GetProc gives a pointer to a function");
    if (!module) return nullptr;
    // Through void*: a direct cast between unrelated function types is what the
    // compiler warns about, and FARPROC is not the function's type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Sets `fn` to the export, or to null; whether there is one. For binding a
// table of functions at once.
template <typename Fn>
bool BindProc(HMODULE module, const char* name, Fn& fn) noexcept {
    fn = GetProc<Fn>(module, name);
    return fn != nullptr;
}

// A Windows library loaded from the system folder only, never a same-named
// file beside the host; null when it does not load.
inline HMODULE LoadSystemLibrary(const wchar_t* name) noexcept {
    return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace vx
