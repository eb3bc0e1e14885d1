#include "tests/support/pool_workers.h"

#include "base/unique_handle.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace vxtest {
namespace {

struct Visit {
    std::function<void()> visit;
    std::mutex m;
    std::condition_variable cv;
    int left;     // callbacks yet to run `visit`
    int running;  // callbacks not yet returned
};

void CALLBACK VisitMain(PTP_CALLBACK_INSTANCE, void* parameter) {
    const std::unique_ptr<std::shared_ptr<Visit>> owned(static_cast<std::shared_ptr<Visit>*>(parameter));
    Visit& v = **owned;
    v.visit();
    std::unique_lock lock(v.m);
    if (--v.left == 0) v.cv.notify_all();
    v.cv.wait_for(lock, std::chrono::seconds(30), [&] { return v.left == 0; });
    if (--v.running == 0) v.cv.notify_all();
}

// Windows in `parent`'s list (top-level: null; message-only: HWND_MESSAGE) of
// this process, or of `thread` when it is not 0.
void AddWindows(HWND parent, DWORD thread, std::vector<std::wstring>& out) {
    for (HWND hwnd = ::FindWindowExW(parent, nullptr, nullptr, nullptr); hwnd;
         hwnd = ::FindWindowExW(parent, hwnd, nullptr, nullptr)) {
        DWORD pid = 0;
        const DWORD owner = ::GetWindowThreadProcessId(hwnd, &pid);
        if (pid != ::GetCurrentProcessId() || (thread && owner != thread)) continue;
        wchar_t cls[128] = {};
        ::GetClassNameW(hwnd, cls, 128);
        out.push_back(std::wstring(cls) + L" (" + std::to_wstring(owner) + L")");
    }
}

std::vector<std::wstring> Windows(DWORD thread) {
    std::vector<std::wstring> found;
    AddWindows(nullptr, thread, found);
    AddWindows(HWND_MESSAGE, thread, found);
    return found;
}

}  // namespace

bool OnPoolWorkersAtOnce(int count, const std::function<void()>& visit) {
    const auto v = std::make_shared<Visit>();
    v->visit = visit;
    v->left = v->running = count;
    for (int i = 0; i < count; ++i) {
        auto* parameter = new std::shared_ptr<Visit>(v);
        if (!::TrySubmitThreadpoolCallback(&VisitMain, parameter, nullptr)) {
            delete parameter;
            std::lock_guard lock(v->m);
            v->left -= count - i;
            v->running -= count - i;
            return false;
        }
    }
    std::unique_lock lock(v->m);
    const bool all = v->cv.wait_for(lock, std::chrono::seconds(30), [&] { return v->left == 0; });
    v->cv.wait_for(lock, std::chrono::seconds(30), [&] { return v->running == 0; });
    return all;
}

int EveryPoolWorker() {
    const vx::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    int threads = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++threads;
    return threads + 1;
}

std::string ApartmentOfThisThread() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(::CoGetApartmentType(&type, &qualifier))) return "none";
    if (type == APTTYPE_MTA && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) return "none";
    switch (type) {
    case APTTYPE_STA: return "single-threaded";
    case APTTYPE_MAINSTA: return "main single-threaded";
    case APTTYPE_MTA: return "multi-threaded";
    case APTTYPE_NA: return "neutral";
    default: return "apartment " + std::to_string(static_cast<int>(type));
    }
}

std::vector<std::wstring> WindowsOfThisProcess() { return Windows(0); }

std::vector<std::wstring> WindowsOfThisThread() { return Windows(::GetCurrentThreadId()); }

}  // namespace vxtest
