#include "base/registry.h"

#include <atomic>
#include <cstring>
#include <cwchar>

namespace vx {
namespace {

std::atomic<RegistryValueSetter> TheValueSetter{&::RegSetValueExW};

constexpr DWORD kWholeValue = MAXDWORD;  // no limit

// Reads the value when it holds at most `limit` bytes: ERROR_MORE_DATA when
// it holds more. A bounded read asks once, with room for the largest value it
// takes; an unbounded one asks for the size first.
LSTATUS ReadValueUpTo(HKEY key, const wchar_t* name, DWORD limit, RegistryValue& value) {
    DWORD capacity = limit == kWholeValue ? 0 : limit;
    // Another program may make the value longer between the size query and the read.
    for (int attempt = 0; attempt < 4; ++attempt) {
        value.data.resize(capacity);
        DWORD bytes = capacity;
        const LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &value.type,
                                                  value.data.empty() ? nullptr : value.data.data(), &bytes);
        if (status == ERROR_SUCCESS && bytes <= capacity) {
            value.data.resize(bytes);
            return ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return status;
        if (bytes > limit) return ERROR_MORE_DATA;
        capacity = bytes;
    }
    return ERROR_MORE_DATA;
}

}  // namespace

UniqueHKey OpenKey(HKEY hive, const wchar_t* path, REGSAM access) {
    UniqueHKey key;
    // A failed open leaves nothing to close, whatever it left in the slot.
    if (::RegOpenKeyExW(hive, path, 0, access, key.put()) != ERROR_SUCCESS) key.release();
    return key;
}

UniqueHKey CreateKey(HKEY hive, const wchar_t* path, REGSAM access) {
    UniqueHKey key;
    if (::RegCreateKeyExW(hive, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        key.release();
    return key;
}

std::optional<SubkeyCount> CountSubkeys(HKEY key) {
    SubkeyCount count;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count.subkeys, &count.longestName, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return count;
}

std::vector<std::wstring> SubkeyNames(HKEY key, DWORD longestName) {
    std::vector<std::wstring> names;
    std::wstring name(longestName + 1, L'\0');
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status = ::RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // A name longer than the key said (one added meanwhile): again with more room.
        if (status == ERROR_MORE_DATA) {
            name.resize(name.size() * 2);
            --i;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name.data(), length);
    }
    return names;
}

std::optional<std::wstring> TryReadString(HKEY key, const wchar_t* subkey, const wchar_t* name,
                                          const StringRead& read) {
    UniqueHKey opened;
    if (subkey && *subkey) {
        opened = OpenKey(key, subkey, KEY_QUERY_VALUE);
        if (!opened) return std::nullopt;
        key = opened.get();
    }
    RegistryValue value;
    if (ReadValueUpTo(key, name, read.capacityBytes, value) != ERROR_SUCCESS) return std::nullopt;
    std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), value.data.data(), text.size() * sizeof(wchar_t));
    if (read.types == RegistryTypes::StringOnly) {
        if (value.type != REG_SZ) return std::nullopt;
        const bool terminated = !text.empty() && text.back() == L'\0';
        if (!terminated && value.data.size() + sizeof(wchar_t) > read.capacityBytes) return std::nullopt;
    }
    text.resize(std::wcslen(text.c_str()));
    return text;
}

LSTATUS ReadValue(HKEY key, const wchar_t* name, RegistryValue& value) {
    return ReadValueUpTo(key, name, kWholeValue, value);
}

LSTATUS WriteValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) {
    return TheValueSetter.load()(key, name, 0, type, data, bytes);
}

LSTATUS WriteString(HKEY key, const wchar_t* name, const std::wstring& text) {
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return WriteValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

LSTATUS DeleteValue(HKEY key, const wchar_t* name) { return ::RegDeleteValueW(key, name); }

RegistryValueSetter SetRegistryValueSetter(RegistryValueSetter setter) { return TheValueSetter.exchange(setter); }

}  // namespace vx
