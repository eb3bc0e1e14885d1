// Running one call on a thread of its own with a stack of a given size, for a
// parser whose recursion depth only the input decides.
#pragma once

#include <cstddef>

namespace vx {

// Runs body(context) with at least `stackBytes` of stack: on the calling thread
// when its own stack has that room left, else on a new thread whose stack is
// reserved (not committed, where the platform allows), waiting for it. False
// when no such thread could be started, and then the body has not run.
bool RunWithStack(size_t stackBytes, void (*body)(void*), void* context);

}  // namespace vx
