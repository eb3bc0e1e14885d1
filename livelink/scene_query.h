// One arrival check's calls into the live-link library, as the helper process
// makes them for the plug-in.
#pragma once

#include "livelink/live_link_lock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// orv_get_query_api(low, high), connect(pid), scene_xml and the copy of the
// reply, which the library's next call may invalidate. Nothing for no query
// object, no connection, no text or one past the parser's limit, and for an
// exception, ours or one the library threw into us.
std::optional<std::string> AskForScene(int low, int high, int64_t pid) noexcept VX_REQUIRES(LiveLinkLock());

}  // namespace vx
