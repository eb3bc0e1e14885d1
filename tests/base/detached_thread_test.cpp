// Work handed off to run on its own, on a pool worker or on a thread of the
// module's own: each body runs once, off the caller's thread, is destroyed
// where it ran, keeps what it throws, holds its module until it has returned,
// and a body that waits holds up no other (a modal picker must not stall a
// status request). A thread of the module's own ends with its body.
#include "base/detached_thread.h"
#include "base/unique_handle.h"
#include "tests/support/support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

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

template <typename F>
bool Start(bool ownThread, F&& f) {
    return ownThread ? vx::StartOwnThread(std::forward<F>(f)) : vx::StartDetachedThread(std::forward<F>(f));
}

TEST(DetachedThread, RunsEachBodyOnceOffTheCallersThreadAndDestroysItThereEvenWhenItThrows) {
    for (const bool ownThread : {false, true}) {
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(std::string(ownThread ? "own thread, " : "pool worker, ") + (throws ? "throws" : "returns"));
            const auto record = std::make_shared<Record>();
            ASSERT_TRUE(Start(ownThread, Body(record, throws)));
            ASSERT_TRUE(record->destroyed.WaitFor(20s));
            EXPECT_EQ(record->runs.load(), 1);
            EXPECT_NE(record->destroyedOn.load(), 0u);
            EXPECT_NE(record->destroyedOn.load(), ::GetCurrentThreadId());
        }
    }
}

// Whatever the body left on its thread (an apartment, a window) goes with it.
TEST(DetachedThread, AThreadOfTheModulesOwnEndsWithItsBody) {
    struct Shared {
        vx::UniqueHandleKernel thread;
        Latch ran{1};
    };
    const auto shared = std::make_shared<Shared>();
    ASSERT_TRUE(vx::StartOwnThread([shared] {
        HANDLE self = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &self, SYNCHRONIZE, FALSE,
                          0);
        shared->thread.reset(self);
        shared->ran.CountDown();
    }));
    ASSERT_TRUE(shared->ran.WaitFor(20s));
    ASSERT_TRUE(shared->thread);
    // Well before an idle pool worker would end (five seconds under Wine).
    EXPECT_EQ(::WaitForSingleObject(shared->thread.get(), 2000), WAIT_OBJECT_0) << "the thread outlived its body";
}

// A module that hands work off and is then unloaded, as the host may unload
// the plug-in at any time: it stays mapped until the body has returned, and
// goes once it has.
TEST(DetachedThread, TheModuleStaysLoadedUntilTheBodyHasReturned) {
    const std::wstring probe = (vxtest::BinDir() / L"thread_start_probe.dll").wstring();
    for (const bool ownThread : {false, true}) {
        SCOPED_TRACE(ownThread ? "own thread" : "pool worker");
        const vx::UniqueHandleKernel release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const vx::UniqueHandleKernel finished(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HMODULE module = ::LoadLibraryW(probe.c_str());
        ASSERT_NE(module, nullptr);
        const auto start = reinterpret_cast<bool (*)(bool, HANDLE, HANDLE)>(
            reinterpret_cast<void*>(::GetProcAddress(module, "StartWaitingBody")));
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start(ownThread, release.get(), finished.get()));
        ::FreeLibrary(module);
        EXPECT_NE(::GetModuleHandleW(L"thread_start_probe.dll"), nullptr) << "unloaded under its running body";
        ::SetEvent(release.get());
        EXPECT_EQ(::WaitForSingleObject(finished.get(), 20'000), WAIT_OBJECT_0)
            << "its module went from under the body";
        for (int i = 0; i < 1000 && ::GetModuleHandleW(L"thread_start_probe.dll"); ++i) ::Sleep(10);
        EXPECT_EQ(::GetModuleHandleW(L"thread_start_probe.dll"), nullptr) << "still loaded once the body returned";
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
