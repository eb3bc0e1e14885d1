// The record of the last jobs: five kept, newest first, written by workers
// while the host's thread reads.
#include "handoff/recent_renders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using vx::JobOutcome;

// Exercises the bounded record of jobs through three calls: Begin adds a job and hands back an id,
// End uses that id to fill in the outcome, and Newest returns the list to inspect. One test runs a
// fixed sequence on a single thread and checks the slots. The other lets eight threads begin and
// end jobs while a ninth reads, and judges the totals once they have all been joined.
TEST(RecentRenders, KeepsTheLastFiveNewestFirst) {
    vx::RecentRenders renders;
    std::vector<uint64_t> ids;
    for (int i = 1; i <= 7; ++i) ids.push_back(renders.Begin("job " + std::to_string(i), "t", i * 1000));
    renders.End(ids[0], JobOutcome::Arrived, 1, "");  // gone already: nothing changes
    renders.End(ids[6], JobOutcome::Failed, 21, "VANTRIX IMPORT FAILED");
    renders.End(ids[3], JobOutcome::Arrived, 2, "");
    // ids[i] belongs to job i + 1 and ends up at kept[6 - i], so job 6 here is read back at
    // kept[1]. Jobs 5 and 3 get no End and must still be waiting.
    renders.End(ids[5], JobOutcome::Failed, 0, "VANTRIX CLOSED BEFORE THE MODEL ARRIVED", vx::RendererExit{400, 3});
    const std::vector<vx::RenderRecord> kept = renders.Newest();
    ASSERT_EQ(kept.size(), 5u);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].garment, "job " + std::to_string(7 - i));
    EXPECT_EQ(kept[0].outcome, JobOutcome::Failed);
    EXPECT_EQ(kept[0].seconds, 21);
    EXPECT_EQ(kept[0].reason, "VANTRIX IMPORT FAILED");
    EXPECT_EQ(kept[3].outcome, JobOutcome::Arrived);
    EXPECT_EQ(kept[3].seconds, 2);
    EXPECT_EQ(kept[0].rendererExit, std::nullopt);
    EXPECT_EQ(kept[1].outcome, JobOutcome::Failed);
    EXPECT_EQ(kept[1].rendererExit, (vx::RendererExit{400, 3}));
    for (size_t i : {2u, 4u}) EXPECT_EQ(kept[i].outcome, JobOutcome::Waiting) << i;
    EXPECT_EQ(kept[4].startedMs, 3000);
}

// Workers begin and end jobs all at once while a reader copies them out: every
// copy is whole, and no more than five.
TEST(RecentRenders, WorkersWriteWhileTheHostReads) {
    vx::RecentRenders renders;
    std::atomic<bool> go{false}, done{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 3000; ++i) {
                const std::string name = "worker " + std::to_string(t) + " job " + std::to_string(i);
                const uint64_t id = renders.Begin(name, "2025-01-01 00:00:00", i);
                // The reason repeats the garment, so the reader can spot a record mixed from two
                // jobs by comparing its own fields.
                renders.End(id, JobOutcome::Failed, i, name);
            }
        });
    go = true;
    size_t reads = 0, broken = 0;
    std::thread reader([&] {
        while (!done) {
            for (const vx::RenderRecord& r : renders.Newest()) {
                broken += r.garment.rfind("worker ", 0) != 0;
                broken += r.outcome == JobOutcome::Failed && r.reason != r.garment;
            }
            broken += renders.Newest().size() > vx::RecentRenders::kKept;
            ++reads;
        }
    });
    for (auto& w : workers) w.join();
    // Set only after the workers have joined, so the reader keeps going while they write. It is
    // joined before the checks because broken and reads are plain variables.
    done = true;
    reader.join();
    EXPECT_EQ(broken, 0u) << "after " << reads << " reads";
    const auto last = renders.Newest();
    ASSERT_EQ(last.size(), 5u);
    for (const auto& r : last) EXPECT_EQ(r.outcome, JobOutcome::Failed);
}

}  // namespace
