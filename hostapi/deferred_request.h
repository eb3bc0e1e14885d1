// Deferred requests: BwApiUpdateSessionFunctionRequest_v2(identifier, kind, data).
// [any-thread] requesting. The host later calls the object registered with
// BwApiUpdateSessionFunctionSet_v2 ([main-thread]) with the data text, on its main thread.
#pragma once

#include <cstdint>

namespace vx {

// The one kind the plug-in requests: show the data text to the user.
inline constexpr int32_t kDeferredShowNotice = 1;

}  // namespace vx
