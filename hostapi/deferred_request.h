// Deferred requests: BwApiUpdateSessionFunctionRequest_v2(identifier, kind, data).
// [any-thread] requesting. The host later calls the object registered with
// BwApiUpdateSessionFunctionSet_v2 ([main-thread]) with the data text, on its main thread.
#pragma once

#include <cstdint>

namespace vx {

// The one kind the plug-in requests: show the data text to the user.
inline constexpr int32_t kDeferredShowNotice = 1;
// An answer to the settings page made on a thread of the plug-in's own goes
// back the same way, with the same kind: the deferred-call object tells it
// from a notice by its text, whatever id the host calls it with.
inline constexpr int32_t kDeferredPageAnswer = kDeferredShowNotice;

// The one way the plug-in asks for a deferred call, under its identifier
// (hostapi/plugin_descriptor.h). [any-thread]
// The host keeps a plain pointer to the deferred-call object and may call it
// after it has unloaded the plug-in (its Reload entry), so this module is
// pinned first: once it has asked for a call, it stays mapped until the
// process ends, whether the host delivers the call, later or never. False, and
// nothing asked, when it could not be pinned.
bool RequestDeferredCall(int32_t kind, const char* data) noexcept;

}  // namespace vx
