// The process's default thread pool as the host and its other libraries use
// it: plain callbacks, many at once, so that a test can visit every worker
// the pool has (to leave them in an apartment, or to see what they were left
// with).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vxtest {

// Runs `visit` on `count` pool workers at once: each callback then waits
// until all have run it, so no worker runs two and every idle worker takes
// one. False when they did not all run within 30 seconds.
bool OnPoolWorkersAtOnce(int count, const std::function<void()>& visit);

// Enough callbacks to reach every worker the pool has now: one more than the
// threads of the process.
int EveryPoolWorker();

// Where the calling thread is: "none" (in no apartment, or only in the
// process's multi-threaded one implicitly), else the apartment's kind.
std::string ApartmentOfThisThread();

// The windows of this process, top-level and message-only ones alike, each
// as "class (thread id)".
std::vector<std::wstring> WindowsOfThisProcess();
// Those of the calling thread.
std::vector<std::wstring> WindowsOfThisThread();

}  // namespace vxtest
