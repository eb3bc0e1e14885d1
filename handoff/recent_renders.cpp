#include "handoff/recent_renders.h"

#include <algorithm>
#include <utility>

namespace vx {

uint64_t RecentRenders::Begin(std::string garment, std::string startedAt, int64_t startedMs) {
    Entry entry{
        0, RenderRecord{std::move(garment), std::move(startedAt), startedMs, JobOutcome::Waiting, 0, {}, {}, {}, {}}};
    MutexLock lock(mutex_);
    entry.id = nextId_++;
    entries_.push_back(std::move(entry));
    while (entries_.size() > kKept) entries_.pop_front();
    return entries_.back().id;
}

void RecentRenders::End(uint64_t id, JobOutcome outcome, int64_t seconds, std::string reason,
                        std::optional<RendererExit> rendererExit, std::optional<uint32_t> helperExit) {
    MutexLock lock(mutex_);
    const auto at = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (at == entries_.end()) return;
    at->record.outcome = outcome;
    at->record.seconds = seconds;
    at->record.reason = std::move(reason);
    at->record.rendererExit = rendererExit;
    at->record.helperExit = helperExit;
}

void RecentRenders::LeftFile(uint64_t id, std::string path) {
    MutexLock lock(mutex_);
    const auto at = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (at != entries_.end()) at->record.leftFile = std::move(path);
}

std::vector<RenderRecord> RecentRenders::Newest() const {
    std::vector<RenderRecord> records;
    // Reserved before locking, so the vector itself never reallocates while the mutex is held.
    records.reserve(kKept);
    MutexLock lock(mutex_);
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) records.push_back(e->record);
    return records;
}

void RecentRenders::Clear() {
    MutexLock lock(mutex_);
    entries_.clear();
}

RecentRenders& TheRecentRenders() {
    static RecentRenders renders;
    return renders;
}

}  // namespace vx
