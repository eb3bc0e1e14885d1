// Work handed off to run on its own: each body runs once, off the caller's
// thread, is destroyed where it ran, keeps what it throws, and a body that
// waits holds up no other (a modal picker must not stall a status request).
#include "base/detached_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Counts down to zero, so that a thread can wait for the others. Shared with
// the bodies, which may still be leaving it when the test is done.
class Latch {
public:
    explicit Latch(int count) : left_(count) {}
    void CountDown() {
        std::lock_guard lock(m_);
        if (--left_ == 0) cv_.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return left_ == 0; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int left_;
};

struct Record {
    std::atomic<int> runs{0};
    std::atomic<DWORD> destroyedOn{0};
    Latch destroyed{1};
};

// Notes the thread it is destroyed on; a moved-from one notes nothing.
class Body {
public:
    Body(std::shared_ptr<Record> record, bool throws) : record_(std::move(record)), throws_(throws) {}
    Body(Body&&) noexcept = default;
    ~Body() {
        if (!record_) return;
        record_->destroyedOn = ::GetCurrentThreadId();
        record_->destroyed.CountDown();
    }
    void operator()() const {
        ++record_->runs;
        if (throws_) throw std::runtime_error("a body's failure");
    }

private:
    std::shared_ptr<Record> record_;
    bool throws_;
};

TEST(DetachedThread, RunsEachBodyOnceOffTheCallersThreadAndDestroysItThereEvenWhenItThrows) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "returns");
        const auto record = std::make_shared<Record>();
        ASSERT_TRUE(vx::StartDetachedThread(Body(record, throws)));
        ASSERT_TRUE(record->destroyed.WaitFor(20s));
        EXPECT_EQ(record->runs.load(), 1);
        EXPECT_NE(record->destroyedOn.load(), 0u);
        EXPECT_NE(record->destroyedOn.load(), ::GetCurrentThreadId());
    }
}

TEST(DetachedThread, BodiesThatWaitForEachOtherAllRunAtOnce) {
    // Each waits until all have started: run in turns, or on fewer workers
    // than bodies, none would end before its wait ran out.
    constexpr int kBodies = 24;
    struct Shared {
        Latch started{kBodies}, ended{kBodies};
        std::atomic<int> sawAll{0};
    };
    const auto shared = std::make_shared<Shared>();
    for (int i = 0; i < kBodies; ++i)
        ASSERT_TRUE(vx::StartDetachedThread([shared] {
            shared->started.CountDown();
            if (shared->started.WaitFor(20s)) ++shared->sawAll;
            shared->ended.CountDown();
        }));
    ASSERT_TRUE(shared->ended.WaitFor(60s));
    EXPECT_EQ(shared->sawAll.load(), kBodies);
}

}  // namespace
