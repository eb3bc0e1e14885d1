// The plug-in's side of the host's callback objects. Each callback class holds
// a BwApiCallbackBase as its first member, pointing at the one const table that
// CallbackTable gives it; the host is handed the address of that member. The
// table's Invoke runs the class's own Invoke once, inside Guarded, so nothing
// the class throws can reach the host.
#pragma once

#include "base/guard.h"
#include "hostapi/BWPluginAPI.h"
#include "hostapi/host_thread.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vx {

// What the host is given when an Invoke throws: 1, the plug-in's answer to a
// call it could not carry out (an unknown menu id, a refused settings reply).
inline constexpr int32_t kInvokeFailedResult = 1;

// Owner: a standard-layout class whose first member is `BwApiCallbackBase callback`
// and that has `int32_t Invoke(BwApiGarment, int32_t, const char*)`, which may
// require TheHostThread.
// OnFailure: what the host gets when Invoke throws.
template <typename Owner, int32_t OnFailure>
struct CallbackTable {
    static void Destroy(BwApiCallbackBase*) noexcept {}

    static int32_t Invoke(BwApiCallbackBase* self, BwApiGarment garment, int32_t callbackId,
                          const char* data) noexcept {
        static_assert(std::is_standard_layout_v<Owner> && offsetof(Owner, callback) == 0,
                      "the host's pointer to the callback member is a pointer to its owner");
        return Guarded(OnFailure, [&] {
            OnHostThread();  // the host calls back on its own thread only
            return reinterpret_cast<Owner*>(self)->Invoke(garment, callbackId, data);
        });
    }

    static constexpr BwApiCallbackTable table{&Destroy, &Invoke};
};

}  // namespace vx
