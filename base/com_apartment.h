// This thread's place in a COM apartment for as long as the owner lives.
#pragma once

#include <windows.h>

namespace vx {

// Enters an apartment (CoInitializeEx with `flags`) and leaves it at the end
// of its scope, but only when it did enter it: a thread already in an
// apartment of the other kind stays there and has nothing to leave. ole32 is
// bound the first time an apartment is wanted instead of imported: imported,
// it would load with all it needs into every host at every load of the
// plug-in, for buttons that many designers never press. It stays loaded.
class ComApartment {
public:
    explicit ComApartment(DWORD flags) noexcept;
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // Whether this thread is in the apartment asked for (it may have been
    // already: S_FALSE takes a reference on it too, which is given back).
    bool entered() const noexcept { return SUCCEEDED(result_); }
    HRESULT result() const noexcept { return result_; }

private:
    HRESULT result_;
};

}  // namespace vx
