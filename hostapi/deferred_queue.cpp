#include "hostapi/deferred_queue.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace vx {

std::string DeferredQueue::Key(uint64_t number) const {
    // The queue's address tells this module's keys from another instance's,
    // which counts from 1 as well.
    char key[48];
    std::snprintf(key, sizeof key, "vx-%" PRIxPTR "-%" PRIu64, reinterpret_cast<uintptr_t>(this), number);
    return key;
}

std::string DeferredQueue::Post(DeferredMessage message) {
    MutexLock lock(mutex_);
    if (entries_.size() >= kDeferredQueueBound) entries_.pop_front();
    const uint64_t number = next_++;
    entries_.push_back({number, std::move(message)});
    return Key(number);
}

std::optional<DeferredMessage> DeferredQueue::Take(std::string_view key) {
    MutexLock lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (Key(entry->number) != key) continue;
        DeferredMessage message = std::move(entry->message);
        entries_.erase(entry);
        return message;
    }
    return std::nullopt;
}

DeferredQueue& TheDeferredQueue() {
    // Never destroyed: at the process's end a thread stopped while posting may
    // still hold its lock, and the host may still call back.
    static DeferredQueue& queue = *new DeferredQueue;
    return queue;
}

}  // namespace vx
