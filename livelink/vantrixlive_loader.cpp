#include "livelink/vantrixlive_loader.h"

#include "base/get_proc.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/text.h"
#include "livelink/live_link_tables.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "lookup/renderer_file_names.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace vx {
namespace {

// The tables that the library's objects point to first.
const LiveLinkQueryTable& QueryOperations(const query_api* api) {
    return *reinterpret_cast<const LiveLinkQueryObject*>(api)->table;
}
const LiveLinkLiveTable& LiveOperations(const void* live) {
    return *static_cast<const LiveLinkLiveObject*>(live)->table;
}

// Owned from the moment it is published and never destroyed: the library
// stays loaded for the life of the process, and a destructor at unload would
// free it under the loader lock.
vantrix_live_loader* TheLiveLinkLoader GUARDED_BY(LiveLinkLock()) = nullptr;

// The trace line shows each UTF-16 unit narrowed to its low byte.
std::string Narrowed(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) out += static_cast<char>(c & 0xFF);
    return out;
}

// Only by full path, and its own dependencies only from its folder and the
// system's: never from the current directory, which any folder the host was
// started from could fill.
UniqueModule LoadFromFolder(const std::wstring& path) {
    if (!IsAbsoluteFolder(WideToUtf8(path))) return {};
    return UniqueModule(
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
}

}  // namespace

bool connect(query_api* api, int64_t pid) { return QueryOperations(api).connect(api, pid) != 0; }

const char* scene_xml(query_api* api) { return QueryOperations(api).scene_xml(api); }

namespace {

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string LocalTimeText(const SYSTEMTIME& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

}  // namespace

LiveLinkGate::LiveLinkGate() noexcept : semaphore_(::CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

// Where the lock changes hands: the analysis takes these at their word.
LiveLinkTurn LiveLinkGate::HandOver() NO_THREAD_SAFETY_ANALYSIS { return LiveLinkTurn(); }

void LiveLinkGate::lock() NO_THREAD_SAFETY_ANALYSIS { ::WaitForSingleObject(semaphore_.get(), INFINITE); }

void LiveLinkGate::unlock() NO_THREAD_SAFETY_ANALYSIS {
    // The semaphore is given back whatever happens to the record.
    const std::optional<int64_t> silentMs = EndCall();
    ::ReleaseSemaphore(semaphore_.get(), 1, nullptr);
    if (silentMs)
        Guarded([&] { FILE_LOG(logWARNING) << "the live link answered again, after " << *silentMs << " ms"; });
}

void LiveLinkTurn::Release() NO_THREAD_SAFETY_ANALYSIS {
    if (std::exchange(held_, false)) LiveLinkLock().unlock();
}

LiveLinkTurn::~LiveLinkTurn() NO_THREAD_SAFETY_ANALYSIS { Release(); }

std::optional<int64_t> LiveLinkGate::EndCall() noexcept {
    return Guarded(std::optional<int64_t>(), [&]() -> std::optional<int64_t> {
        MutexLock lock(callMutex_);
        const std::optional<Call> call = std::exchange(call_, std::nullopt);
        if (!call || !call->givenUp) return std::nullopt;
        return SteadyNowMs() - call->beganMs;
    });
}

uint64_t LiveLinkGate::CallBegins() noexcept {
    // Nothing may come between the lock's taking and its hand-over; without a
    // record the call is made all the same, and only cannot be told as silent.
    return Guarded(uint64_t{0}, [&] {
        Call call;
        ::GetLocalTime(&call.began);
        call.beganMs = SteadyNowMs();
        MutexLock lock(callMutex_);
        call.id = nextCall_++;
        call_ = call;
        return call.id;
    });
}

void LiveLinkGate::GiveUp(uint64_t call) noexcept {
    Guarded([&] {
        SYSTEMTIME began{};
        {
            MutexLock lock(callMutex_);
            if (!call_ || call_->id != call || call_->givenUp) return;
            call_->givenUp = true;
            began = call_->began;
        }
        FILE_LOG(logWARNING) << "the live link has not answered since " << LocalTimeText(began)
                             << ": renders end as not responding until it does";
    });
}

std::optional<LiveLinkSilence> LiveLinkGate::Silence() const noexcept {
    return Guarded(std::optional<LiveLinkSilence>(), [&]() -> std::optional<LiveLinkSilence> {
        std::optional<Call> call;
        {
            MutexLock lock(callMutex_);
            if (!call_ || !call_->givenUp) return std::nullopt;
            call = call_;
        }
        return LiveLinkSilence{LocalTimeText(call->began), call->beganMs};
    });
}

LiveLinkGate& LiveLinkLock() {
    static LiveLinkGate gate;
    return gate;
}

std::wstring LiveLinkBaseName(int rendererMajorVersion) {
    return rendererMajorVersion >= kLiveLinkBaseNameVersion ? kLiveLinkBaseName : kLegacyLiveLinkBaseName;
}

std::vector<std::wstring> LiveLinkLibraryPaths(const std::wstring& binFolder, int rendererMajorVersion) {
    const std::wstring stem = JoinPath(binFolder, LiveLinkBaseName(rendererMajorVersion));
    std::vector<std::wstring> paths;
    for (const wchar_t* suffix : kLiveLinkSuffixes) paths.push_back(stem + suffix);
    return paths;
}

bool vantrix_live_loader::load(int low, int high) {
    const std::optional<InstalledBinFolder> found = InstallationInfo::Instance().GetBinFolder({low, high});
    if (!found || !found->folder) return false;
    const std::wstring& folder = *found->folder;

    FILE_LOG(logDEBUG4) << Narrowed(folder);
    for (const std::wstring& path : LiveLinkLibraryPaths(folder, found->version)) {
        library = LoadFromFolder(path);
        if (library) break;
    }
    FILE_LOG(logDEBUG4) << "initialize shared handle: " << static_cast<void*>(library.get());
    if (!library) {
        FILE_LOG(logWARNING) << "NO shared handle";
        return false;
    }
    if (auto init = GetProc<LiveLinkInitializeFn>(library.get(), kLiveLinkInitializeExport)) {
        // Its exception ends here, while the library is still loaded: the object
        // and the code that destroys it are the library's, and a failed load
        // unloads it before any caller's handler would finish with them.
        if (!Guarded([&] { live = init(); })) {
            FILE_LOG(logWARNING) << "initialize threw";
        }
    }
    FILE_LOG(logDEBUG4) << "Vantrix live: " << live;
    return live != nullptr;
}

query_api* vantrix_live_loader::query_api() const {
    if (!live) return nullptr;
    return static_cast<vx::query_api*>(LiveOperations(live).get_query_api(live));
}

query_api* orv_get_query_api(int low, int high) {
    FILE_LOG(logDEBUG4) << "orv_get_query_api -> vantrix_live_loader: " << static_cast<void*>(TheLiveLinkLoader);
    if (!TheLiveLinkLoader) {
        // Published only once it loaded: a load that fails leaves nothing behind,
        // its library unloaded again, and the next call starts afresh.
        auto loader = std::make_unique<vantrix_live_loader>();
        if (loader->load(low, high)) TheLiveLinkLoader = loader.release();
    }
    return TheLiveLinkLoader ? TheLiveLinkLoader->query_api() : nullptr;
}

}  // namespace vx
