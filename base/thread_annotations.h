// Clang's thread-safety analysis (-Wthread-safety): which lock guards which
// data, and which functions take, need or give back which lock, checked at
// every build with clang. The macros follow clang's documentation and abseil;
// for other compilers they are empty. Pure logic: no Windows here.
//
//     Mutex mutex_;
//     int count_ VX_GUARDED_BY(mutex_);
//     void Bump() VX_EXCLUDES(mutex_) { MutexLock lock(mutex_); ++count_; }
//
// A capability need not be a lock: anything one thread at a time may hold
// (the right to write a value before it is handed over, say) can be one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__clang__)
#define VX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VX_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are capabilities ("mutex", "gate", ...).
#define VX_CAPABILITY(x) VX_THREAD_ANNOTATION(capability(x))
// On a class: an object that holds a capability for its own lifetime.
#define VX_SCOPED_CAPABILITY VX_THREAD_ANNOTATION(scoped_lockable)
// On data: read and written only while the capability is held.
#define VX_GUARDED_BY(x) VX_THREAD_ANNOTATION(guarded_by(x))
// On a pointer: what it points to is read and written only while the capability is held.
#define VX_PT_GUARDED_BY(x) VX_THREAD_ANNOTATION(pt_guarded_by(x))
// On a function: called only while holding the capabilities, and returns still holding them.
#define VX_REQUIRES(...) VX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// On a function: called only while not holding them (it takes them itself).
#define VX_EXCLUDES(...) VX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// On a function: takes the capabilities (this object's when none is named).
#define VX_ACQUIRE(...) VX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// On a function: takes them when it returns `b`.
#define VX_TRY_ACQUIRE(...) VX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// On a function: gives them back.
#define VX_RELEASE(...) VX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// On a function: tells the analysis that the calling thread holds the
// capability from here on; for one handed over by another thread.
#define VX_ASSERT_CAPABILITY(x) VX_THREAD_ANNOTATION(assert_capability(x))
// On a function: the capability it returns a reference to.
#define VX_RETURN_CAPABILITY(x) VX_THREAD_ANNOTATION(lock_returned(x))
// On a function: not analysed. Say why wherever it is used.
#define VX_NO_THREAD_SAFETY_ANALYSIS VX_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace vx {

// A mutex the analysis knows: std::mutex with its capability declared.
class VX_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() VX_ACQUIRE() { mutex_.lock(); }
    void Unlock() VX_RELEASE() { mutex_.unlock(); }

private:
    friend class CondVar;
    std::mutex mutex_;
};

// Holds a Mutex from its construction to the end of its scope.
class VX_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) VX_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() VX_RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

// A condition variable for a Mutex. The predicate runs with the mutex held,
// so a lambda that reads what it guards says so: [&]() VX_REQUIRES(mutex_) {...}.
class CondVar {
public:
    // Gives the mutex up until notified and `done()`, or until `time` has
    // passed; holds it again on return. Whether `done()`.
    template <typename Rep, typename Period, typename Done>
    bool WaitFor(Mutex& mutex, std::chrono::duration<Rep, Period> time, Done done) VX_REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
        const bool met = condition_.wait_for(lock, time, std::move(done));
        lock.release();  // still held, as on entry
        return met;
    }
    void NotifyAll() noexcept { condition_.notify_all(); }

private:
    std::condition_variable condition_;
};

}  // namespace vx
