#include "livelink/vantrixlive_loader.h"

#include "base/get_proc.h"
#include "base/guard.h"
#include "base/path_append.h"
#include "base/text.h"
#include "livelink/live_link_files.h"
#include "livelink/live_link_tables.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "lookup/renderer_file_names.h"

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
vantrix_live_loader* TheLiveLinkLoader VX_GUARDED_BY(LiveLinkLock()) = nullptr;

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
