#include "tests/support/support.h"

#include "base/text.h"
#include "base/unique_handle.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vxtest {

std::filesystem::path BinDir() {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return std::filesystem::path(std::wstring(buf, n)).parent_path();
}

TempDir::TempDir(std::wstring_view prefix) {
    // Shared by all TempDir objects in the process, whatever their prefix; the process id in the
    // name keeps parallel test programs apart.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    for (;;) {
        path_ = base / (std::wstring(prefix) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++));
        // False with no error means the folder already exists, perhaps left by an earlier process
        // with the same id. The loop then tries the next number, so a leftover vxtest-1234-0 leads
        // to vxtest-1234-1.
        if (std::filesystem::create_directory(path_, ec)) break;
        if (ec) throw std::runtime_error("cannot create a temporary folder");
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a file that cannot be deleted from throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Utf8() const { return vx::WideToUtf8(path_.wstring()); }

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Also catches a failed open, for instance when the parent folder could not be created, since
    // that error is ignored above.
    if (!out) throw std::runtime_error("cannot write a test file");
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

void DeleteMakerKey() {
    // Results are ignored because the key may be absent.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) ::RegDeleteTreeW(hive, L"SOFTWARE\\Orvane");
}

}  // namespace

RegistryScope::RegistryScope() { DeleteMakerKey(); }
RegistryScope::~RegistryScope() { DeleteMakerKey(); }

void SetRegValue(HKEY hive, const std::wstring& key, const std::wstring& name, const std::wstring& value, DWORD type) {
    vx::UniqueHKey k;
    if (::RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create a test registry key");
    // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes.
    const LSTATUS status =
        ::RegSetValueExW(k.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot write a test registry value");
}

std::optional<RegValue> GetRegValue(HKEY hive, const std::wstring& key, const std::wstring& name) {
    vx::UniqueHKey k;
    if (::RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return std::nullopt;
    RegValue v;
    DWORD bytes = 0;
    LSTATUS status = ::RegQueryValueExW(k.get(), name.c_str(), nullptr, &v.type, nullptr, &bytes);
    if (status == ERROR_SUCCESS) {
        // One extra character guarantees a terminator even if the value was stored without one; 8
        // bytes give a buffer of 5. The text ends at the first null, while `bytes` keeps the
        // stored size.
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        status =
            ::RegQueryValueExW(k.get(), name.c_str(), nullptr, &v.type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        v.bytes = bytes;
        v.text = data.c_str();
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    return v;
}

bool RegKeyExists(HKEY hive, const std::wstring& key) {
    vx::UniqueHKey k;
    return ::RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
}

void Register(const Installation& i) {
    const std::wstring key = L"SOFTWARE\\Orvane\\Vantrix " + std::to_wstring(i.version);
    vx::UniqueHKey k;
    ::RegCreateKeyExW(i.hive, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr);
    // The key was created above, so it exists even when all three texts are empty.
    if (!i.binName.empty()) SetRegValue(i.hive, key, L"BinName", i.binName);
    if (!i.binFolder.empty()) SetRegValue(i.hive, key, L"BinFolder", i.binFolder);
    if (!i.resourceFolder.empty()) SetRegValue(i.hive, key, L"ResourceFolder", i.resourceFolder);
}

void SetMakerValue(HKEY hive, const std::wstring& name, const std::wstring& value) {
    SetRegValue(hive, L"SOFTWARE\\Orvane\\", name, value);
}

std::vector<HKEY> NextHandleValues(size_t count) {
    // All open at once, so each takes the next free slot; they close as `open` goes.
    std::vector<vx::UniqueHKey> open(count);
    std::vector<HKEY> values;
    for (auto& probe : open) {
        ::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE", 0, KEY_READ, probe.put());
        values.push_back(probe.get());
    }
    return values;
}

bool OpensExclusively(const std::filesystem::path& path) {
    // Share mode 0 makes the open fail while another handle has the file open for reading or
    // writing. A missing file gives false too.
    const vx::UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(file);
}

size_t HandlesLeftOpen(const std::vector<HKEY>& before, const std::vector<HKEY>& after) {
    size_t taken = 0;
    // A leaked handle occupies a slot the first probe got: before {4, 8, 12} and after {8, 12, 16}
    // count 1, for the missing 4.
    for (HKEY h : before)
        if (std::find(after.begin(), after.end(), h) == after.end()) ++taken;
    return taken;
}

int FakeClockWait(int64_t& now, void* const* objects, uint32_t count, int64_t deadlineMs) {
    const DWORD waited = ::WaitForMultipleObjects(count, objects, FALSE, deadlineMs > now ? 2000 : 0);
    if (waited < WAIT_OBJECT_0 + count) return static_cast<int>(waited - WAIT_OBJECT_0);
    now = std::max(now, deadlineMs);
    return -1;
}

bool FakeClockPause(int64_t& now, void* object, uint32_t ms, uint32_t realMs) {
    // Advances before the wait, so the fake time moves by the full `ms` even when the object is
    // signalled at once.
    now += ms;
    if (object) return ::WaitForSingleObject(object, realMs) == WAIT_OBJECT_0;
    ::Sleep(realMs);
    return false;
}

}  // namespace vxtest
