// The host's own thread as a capability the analysis checks
// (base/thread_annotations.h): what only that thread may touch, the settings
// window's state say, is VX_GUARDED_BY(TheHostThread), and what runs only there
// ([main-thread] in BWPluginAPI.h) VX_REQUIRES(TheHostThread). The host calls
// the plug-in on that thread alone, so each way in from the host says so with
// OnHostThread(); a thread of the plug-in's own never does, so nothing it runs
// can reach that state.
#pragma once

#include "base/thread_annotations.h"

namespace vx {

class VX_CAPABILITY("host thread") HostThread {};
inline HostThread TheHostThread;

// Where the host has called in, and where a test's thread plays the host's.
inline void OnHostThread() VX_ASSERT_CAPABILITY(TheHostThread) {}

}  // namespace vx
