// Where one of the two settings got its value: the user's own, a preset for
// every user of the machine, or neither.
#pragma once

namespace vx {

enum class SettingSource {
    User,     // the user's own, below HKEY_CURRENT_USER
    Machine,  // a preset for every user, below HKEY_LOCAL_MACHINE
    Default,  // neither holds a usable one
};

}  // namespace vx
