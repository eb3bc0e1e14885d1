// Running one call on a thread of its own with a stack of a given size, for a
// parser whose recursion depth only the input decides.
#pragma once

#include <cstddef>

namespace vx {

// Runs body(context) on a new thread with at least `stackBytes` of stack (reserved,
// not committed, where the platform allows) and waits for it; false when no such
// thread could be started, and then the body has not run.
bool RunWithStack(size_t stackBytes, void (*body)(void*), void* context);

}  // namespace vx
