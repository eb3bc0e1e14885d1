#include "livelink/vantrixlive_loader.h"

#include "handoff/installation_info.h"
#include "log/log.h"

#include <filesystem>

namespace vx {
namespace {

using GetQueryApiFn = void* (*)(void* self);
using ConnectFn = uint8_t (*)(void* self, int64_t pid);
using SceneXmlFn = const char* (*)(void* self);
using InitializeFn = void* (*)();

// Entry `position` of the table that the library object's first field points to.
template <typename Fn>
Fn Operation(const void* object, int position) {
    auto* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<Fn>(table[position]);
}

vantrix_live_loader* g_loader = nullptr;  // guarded by LiveLinkLock()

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
HMODULE LoadFromFolder(const std::wstring& path) {
    if (!std::filesystem::path(path).is_absolute()) return nullptr;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace

bool connect(query_api* api, int64_t pid) { return Operation<ConnectFn>(api, 1)(api, pid) != 0; }

const char* scene_xml(query_api* api) { return Operation<SceneXmlFn>(api, 6)(api); }

std::recursive_mutex& LiveLinkLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::wstring LiveLinkBaseName(int rendererMajorVersion) {
    return rendererMajorVersion >= 6 ? L"orvvantrixlive6_" : L"orvvantrixlive";
}

bool vantrix_live_loader::load(int low, int high) {
    int version = -1;
    const std::wstring folder = InstallationInfo::Instance().GetBinFolder(version, low, high);
    if (folder.empty()) return false;
    const std::wstring stem = JoinPath(folder, LiveLinkBaseName(version));

    FILE_LOG(logDEBUG4) << Narrowed(folder);
    for (const wchar_t* suffix : {L"32.so", L"64.so"}) {
        library.reset(LoadFromFolder(stem + suffix));
        if (library) break;
    }
    FILE_LOG(logDEBUG4) << "initialize shared handle: " << static_cast<void*>(library.get());
    if (!library) {
        FILE_LOG(logWARNING) << "NO shared handle";
        return false;
    }
    if (auto init = reinterpret_cast<InitializeFn>(
            reinterpret_cast<void*>(::GetProcAddress(library.get(), "vantrix_live_initialize"))))
        live = init();
    FILE_LOG(logDEBUG4) << "Vantrix live: " << live;
    return live != nullptr;
}

query_api* vantrix_live_loader::query_api() const {
    if (!live) return nullptr;
    return static_cast<vx::query_api*>(Operation<GetQueryApiFn>(live, 2)(live));
}

query_api* orv_get_query_api(int low, int high) {
    std::lock_guard lock(LiveLinkLock());
    FILE_LOG(logDEBUG4) << "orv_get_query_api -> vantrix_live_loader: " << static_cast<void*>(g_loader);
    if (!g_loader) {
        g_loader = new vantrix_live_loader;
        if (!g_loader->load(low, high)) {
            delete g_loader;  // unloads the library again; the next call starts afresh
            g_loader = nullptr;
        }
    }
    return g_loader ? g_loader->query_api() : nullptr;
}

}  // namespace vx
