// The registry for every layer above: one way to open or create a key, to
// list its subkeys, to read a value, to write it and to remove it, after
// WIL's reg helpers; no other folder calls the registry itself. Nothing here expands a
// REG_EXPAND_SZ: a text is used as it is stored.
#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {

// The key below `hive`, or an empty owner when it cannot be opened with that access.
UniqueHKey OpenKey(HKEY hive, const wchar_t* path, REGSAM access);
// The same, created with its missing parents as lasting keys when absent; an
// empty owner when that is refused (a volatile parent, a policy, no right to write).
UniqueHKey CreateKey(HKEY hive, const wchar_t* path, REGSAM access);

// How many subkeys the key has, and the longest name among them in UTF-16
// units; nothing when the key does not say.
struct SubkeyCount {
    DWORD subkeys = 0;
    DWORD longestName = 0;
};
std::optional<SubkeyCount> CountSubkeys(HKEY key);
// The names of the key's subkeys in the registry's order, up to the first
// that cannot be read; `longestName` is where the names' room starts.
std::vector<std::wstring> SubkeyNames(HKEY key, DWORD longestName);

// Which value types TryReadString takes.
enum class RegistryTypes {
    // Whatever type the registry reports, its bytes taken as UTF-16 text as
    // stored: a text without its terminator fills the capacity.
    Any,
    // REG_SZ only (a REG_EXPAND_SZ is refused, not expanded), as RegGetValueW
    // reads it with RRF_RT_REG_SZ | RRF_NOEXPAND: a text stored without its
    // terminator needs room for one.
    StringOnly,
};

struct StringRead {
    RegistryTypes types;
    DWORD capacityBytes;  // in bytes, the terminator included; a value that does not fit is unreadable
};

// The value's text up to its first NUL; nothing when the value is absent, of
// a type not taken or larger than the capacity. `subkey` may be null: the
// value is then `key`'s own.
std::optional<std::wstring> TryReadString(HKEY key, const wchar_t* subkey, const wchar_t* name, const StringRead& read);

// A value as stored.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The whole value, whatever its type and size: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND when it is absent, or the status that kept it unread.
[[nodiscard]] LSTATUS ReadValue(HKEY key, const wchar_t* name, RegistryValue& value);

// Stores the value as given; the registry's status.
[[nodiscard]] LSTATUS WriteValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes);
// Stores the text as REG_SZ with its terminator; the registry's status.
[[nodiscard]] LSTATUS WriteString(HKEY key, const wchar_t* name, const std::wstring& text);
// Removes the value; the registry's status.
LSTATUS DeleteValue(HKEY key, const wchar_t* name);

// The call both writes store a value with (RegSetValueExW unless a test puts
// in its own, to fail a write the registry would take); returns the one it replaces.
using RegistryValueSetter = decltype(&::RegSetValueExW);
RegistryValueSetter SetRegistryValueSetter(RegistryValueSetter setter);

}  // namespace vx
