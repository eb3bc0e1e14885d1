// A value that one thread hands to another once, through an event. Publish
// is the one way to set the event, and it writes the value first, so a
// reader that has seen the event reads the whole value. The handle given out
// can only be waited on: nobody else can set the event, early or at all.
//
// The analysis holds the order: the value is guarded by a capability that
// the writer holds until the event is set and the reader takes once it is,
// so a Publish that set the event before writing would not compile.
#pragma once

#include "base/thread_annotations.h"
#include "base/unique_handle.h"

#include <windows.h>

#include <optional>
#include <utility>

namespace vx {

template <typename T>
class PublishedValue {
public:
    PublishedValue() noexcept : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        HANDLE wait = nullptr;
        if (event_ &&
            ::DuplicateHandle(::GetCurrentProcess(), event_.get(), ::GetCurrentProcess(), &wait, SYNCHRONIZE, FALSE, 0))
            wait_.reset(wait);
    }
    PublishedValue(const PublishedValue&) = delete;
    PublishedValue& operator=(const PublishedValue&) = delete;

    // False when the event could not be made; nothing can be published then.
    explicit operator bool() const noexcept { return static_cast<bool>(wait_); }
    // Signalled once the value is published; a handle with the right to wait and no other.
    HANDLE event() const noexcept { return wait_.get(); }

    // The writer, once: the value, and only then the event.
    void Publish(T value) {
        BeginWriting();
        value_ = std::move(value);
        Announce();
    }

    // The reader, once: the value when it has been published, else nothing.
    std::optional<T> Take() {
        if (!Published()) return std::nullopt;
        std::optional<T> value(std::move(value_));
        DoneReading();
        return value;
    }

private:
    // The right to touch the value: the writer's until the event is set, then
    // the reader's. Only the analysis sees it; at run time the event orders the two.
    class VX_CAPABILITY("unpublished value") Access {};

    // These four are where the capability comes and goes, so the analysis
    // takes their word rather than looking inside.
    void BeginWriting() VX_ACQUIRE(access_) VX_NO_THREAD_SAFETY_ANALYSIS {}
    void Announce() VX_RELEASE(access_) VX_NO_THREAD_SAFETY_ANALYSIS { ::SetEvent(event_.get()); }
    bool Published() VX_TRY_ACQUIRE(true, access_) VX_NO_THREAD_SAFETY_ANALYSIS {
        return wait_ && ::WaitForSingleObject(wait_.get(), 0) == WAIT_OBJECT_0;
    }
    void DoneReading() VX_RELEASE(access_) VX_NO_THREAD_SAFETY_ANALYSIS {}

    Access access_;
    UniqueHandleKernel event_;  // all rights: Announce sets it
    UniqueHandleKernel wait_;   // SYNCHRONIZE only: what others get
    T value_ VX_GUARDED_BY(access_){};
};

}  // namespace vx
