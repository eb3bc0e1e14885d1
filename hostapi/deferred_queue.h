// What the plug-in's threads hand to the host's thread. A deferred request
// carries a text the host gives back as it was; the plug-in's messages stay
// here, typed, and the text is only the key to one of them. Pure logic.
#pragma once

#include "base/thread_annotations.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class DeferredKind {
    Notice,      // a worker's failure, shown to the user
    PageAnswer,  // an answer to the settings page, for the window of its session
};

struct DeferredMessage {
    DeferredKind kind = DeferredKind::Notice;
    uint32_t session = 0;  // a page answer's: the session it was asked in
    std::string text;
};

// A host may drop requests (an unload) and never call back: the oldest
// message goes once this many wait.
inline constexpr size_t kDeferredQueueBound = 256;

class DeferredQueue {
public:
    // Keeps `message` and gives its key, a text no other queue gives out.
    std::string Post(DeferredMessage message) VX_EXCLUDES(mutex_);
    // Takes the message of `key`: nothing for a key this queue did not give
    // out, one it dropped, or one taken already.
    std::optional<DeferredMessage> Take(std::string_view key) VX_EXCLUDES(mutex_);

private:
    struct Entry {
        uint64_t number;
        DeferredMessage message;
    };
    std::string Key(uint64_t number) const;

    Mutex mutex_;
    uint64_t next_ VX_GUARDED_BY(mutex_) = 1;
    std::deque<Entry> entries_ VX_GUARDED_BY(mutex_);  // oldest first
};

// The module's one queue, which the deferred-call object drains.
DeferredQueue& TheDeferredQueue();

}  // namespace vx
