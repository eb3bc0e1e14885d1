// A value handed from one thread to another through an event: nothing before
// it is published, the whole of it after, and no way to set the event but
// publishing. (That Publish writes before it signals, the clang build proves.)
#include "base/published_value.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(PublishedValue, IsTheReadersOnlyOnceWrittenAndOnlyPublishingSetsItsEvent) {
    vx::PublishedValue<std::string> value;
    ASSERT_TRUE(value);
    EXPECT_EQ(::WaitForSingleObject(value.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(value.Take(), std::nullopt) << "nothing before it is published";

    // The handle others get can wait and do nothing else.
    ::SetLastError(0);
    EXPECT_FALSE(::SetEvent(value.event()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(::WaitForSingleObject(value.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(value.Take(), std::nullopt);

    const std::string text(1 << 20, 'x');
    std::thread writer([&] { value.Publish(text); });
    EXPECT_EQ(::WaitForSingleObject(value.event(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(value.Take(), text);
    writer.join();
}

}  // namespace
