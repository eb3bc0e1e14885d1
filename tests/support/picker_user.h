// A stand-in designer at the shell's real folder picker, under a virtual X
// display: on a thread of its own it waits for the picker of this process,
// may first do something else while the picker is up, then types a folder
// name and presses Open, or presses Cancel.
#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

namespace vxtest {

struct PickerUser {
    std::wstring text;     // typed into the file name box
    bool cancels = false;  // presses Cancel instead of typing
    // Done once the picker is up, before typing; may wait for the host.
    std::function<void()> whilePickerIsUp;

    std::atomic<bool> typed{false};  // the picker was up and the user has answered it
    std::wstring title;              // the picker's, as the user saw it: read once `typed`

    // Starts the user's thread; it gives up after about 30 seconds without a picker.
    vx::UniqueHandleKernel Start();
};

}  // namespace vxtest
