#include "base/com_apartment.h"

#include "base/get_proc.h"

#include <objbase.h>

namespace vx {
namespace {

struct ApartmentFunctions {
    decltype(&::CoInitializeEx) coInitializeEx = nullptr;
    decltype(&::CoUninitialize) coUninitialize = nullptr;
    bool bound = false;
};

ApartmentFunctions BindApartmentFunctions() noexcept {
    const HMODULE ole32 = LoadSystemLibrary(L"ole32.dll");
    ApartmentFunctions f;
    f.bound =
        BindProc(ole32, "CoInitializeEx", f.coInitializeEx) && BindProc(ole32, "CoUninitialize", f.coUninitialize);
    return f;
}

// Null when either is missing; then no apartment is entered.
const ApartmentFunctions* Apartments() noexcept {
    static const ApartmentFunctions functions = BindApartmentFunctions();
    return functions.bound ? &functions : nullptr;
}

}  // namespace

ComApartment::ComApartment(DWORD flags) noexcept
    : result_(Apartments() ? Apartments()->coInitializeEx(nullptr, flags) : CO_E_NOTINITIALIZED) {}

ComApartment::~ComApartment() {
    if (entered()) Apartments()->coUninitialize();
}

}  // namespace vx
