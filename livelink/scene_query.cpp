#include "livelink/scene_query.h"

#include "base/guard.h"
#include "livelink/find_model.h"

#include <windows.h>

#include <utility>

namespace vx {
namespace {

struct QueryStart {
    std::shared_ptr<SceneQuery> query;
    std::unique_lock<LiveLinkGate> held;
    int low;
    int high;
    int64_t pid;
    UniqueModule self;  // this module's reference, handed to the thread
};

// An exception, ours or one the library threw into us, means no scene this time.
std::optional<std::string> AskForScene(int low, int high, int64_t pid) noexcept {
    return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
        query_api* api = orv_get_query_api(low, high);
        if (!api || !connect(api, pid)) return std::nullopt;
        // The library's text is valid only until its next call: copied while the lock is held.
        return CopyReply(scene_xml(api));
    });
}

DWORD WINAPI QueryMain(void* parameter) {
    HMODULE self;
    {
        std::unique_ptr<QueryStart> start(static_cast<QueryStart*>(parameter));
        self = start->self.release();
        std::optional<std::string> reply = AskForScene(start->low, start->high, start->pid);
        // The next poll may talk to the library as soon as these calls are over.
        start->held.mutex()->unlock();
        start->held.release();
        start->query->reply = std::move(reply);
        ::SetEvent(start->query->done.get());
    }  // the record goes here when its job has given up on it
    // The last act: no code of this module may run once its last reference is gone.
    ::FreeLibraryAndExitThread(self, 0);
}

}  // namespace

std::shared_ptr<SceneQuery> StartSceneQuery(std::unique_lock<LiveLinkGate> held, int low, int high,
                                            int64_t pid) noexcept {
    // On every way out but the thread's start, `held` or the start record gives the lock back.
    return Guarded(nullptr, [&]() -> std::shared_ptr<SceneQuery> {
        auto query = std::make_shared<SceneQuery>();
        query->done.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!query->done) return nullptr;
        // Taken before the thread exists: the module cannot go away before its first instruction.
        UniqueModule self;
        if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&QueryMain)), self.put()))
            return nullptr;
        auto start = std::make_unique<QueryStart>(QueryStart{query, std::move(held), low, high, pid, std::move(self)});
        const UniqueHandleKernel thread(::CreateThread(nullptr, 0, QueryMain, start.get(), 0, nullptr));
        if (!thread) return nullptr;
        start.release();  // the thread's now; closing its handle detaches it
        return query;
    });
}

}  // namespace vx
