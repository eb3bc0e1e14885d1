// Deferred requests: BwApiUpdateSessionFunctionRequest_v2(identifier, kind, data).
// [any-thread] requesting. The host later calls the object registered with
// BwApiUpdateSessionFunctionSet_v2 ([main-thread]) with the data text, on its main thread.
#pragma once

#include "hostapi/deferred_queue.h"

#include <cstdint>

namespace vx {

// The one kind the plug-in requests: the data text is the key of a message in
// the module's deferred queue (hostapi/deferred_queue.h).
inline constexpr int32_t kDeferredMessageKind = 1;

// The one way a thread of the plug-in's hands a message to the host's thread
// ([any-thread]): queued in TheDeferredQueue, then asked for under the
// plug-in's identifier (hostapi/plugin_descriptor.h) with its key.
// The host keeps a plain pointer to the deferred-call object and may call it
// after it has unloaded the plug-in (its Reload entry), so this module is
// pinned first: once it has asked for a call, it stays mapped until the
// process ends, whether the host delivers the call, later or never. False, and
// nothing queued or asked, when it could not be pinned.
bool PostDeferredMessage(DeferredMessage message) noexcept;

}  // namespace vx
