/*
 * Finds the files through which separate processes meet, and appends to the shared trace.
 * EnvironmentText is read again on each call, so a changed variable takes effect at once and no
 * state is kept here. SceneFolder feeds SceneFile, which only builds a path and creates nothing.
 */
#include "standins/renderer/scene_exchange.h"

#include "base/unique_handle.h"

#include <functional>
#include <string>

namespace standin {

std::optional<std::wstring> EnvironmentText(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        // Zero means unset or set to nothing; the error cleared beforehand tells them apart.
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        // On success n leaves out the terminator, so it is below the buffer size. A value of 300
        // characters first returns 301, then 300 into the enlarged buffer. Looping also copes with
        // a value that grows between calls.
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);  // n counts the terminator when the buffer was too small
    }
}

std::filesystem::path SceneFolder() {
    if (auto dir = EnvironmentText(L"VXSTANDIN_DIR"); dir && !dir->empty()) return std::filesystem::path(*dir);
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    // A result as large as the buffer is a size request, not a path, so it falls back to the
    // current folder like a failure.
    const std::filesystem::path base =
        n && n < std::size(temp) ? std::filesystem::path(std::wstring(temp, n)) : std::filesystem::path(L".");
    return base / L"VantrixStandIn";
}

std::filesystem::path SceneFile(DWORD pid, const std::filesystem::path& folder) {
    return folder / (L"scene-" + std::to_wstring(pid) + L".xml");
}

void Trace(std::string_view line) {
    const auto path = EnvironmentText(L"VXSTANDIN_TRACE");
    if (!path || path->empty()) return;
    // Wine's append-only writes are a seek to the end and a write, which two
    // processes can interleave and so lose a line: writers take turns by a
    // mutex named after the file.
    const std::wstring name = L"Local\\vxstandin-trace-" + std::to_wstring(std::hash<std::wstring>{}(*path));
    vx::UniqueHandleKernel turn(::CreateMutexW(nullptr, FALSE, name.c_str()));
    // An abandoned mutex still passes to the waiter and counts as held. After ten seconds the line
    // is written without a turn.
    const bool held = turn && ::WaitForSingleObject(turn.get(), 10000) != WAIT_TIMEOUT;
    {
        vx::UniqueFileHandle file(::CreateFileW(path->c_str(), FILE_APPEND_DATA,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            std::string text(line);
            text += '\n';
            DWORD written = 0;
            ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    }
    // The file is closed by now, so the next writer starts after this one is done.
    if (held) ::ReleaseMutex(turn.get());
}

}  // namespace standin
