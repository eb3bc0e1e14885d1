// The queue of what the plug-in's threads hand to the host's thread: a key
// gives back its one message, typed as it was posted, and nothing else does.
#include "hostapi/deferred_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vx::DeferredKind;
using vx::DeferredMessage;

bool Same(const std::optional<DeferredMessage>& taken, const DeferredMessage& posted) {
    return taken && taken->kind == posted.kind && taken->session == posted.session && taken->text == posted.text;
}

TEST(DeferredQueue, AKeyGivesItsOwnMessageOnceAndNoOtherTextGivesAny) {
    vx::DeferredQueue queue, other;
    const DeferredMessage notice{DeferredKind::Notice, 0, "Import failed with error: VANTRIX IMPORT FAILED"};
    const DeferredMessage answer{DeferredKind::PageAnswer, 3, "status:|{}"};
    const std::string noticeKey = queue.Post(notice), answerKey = queue.Post(answer);
    // Another instance of the module counts its keys from the start too.
    const std::string otherKey = other.Post(notice);
    EXPECT_NE(noticeKey, answerKey);
    EXPECT_NE(otherKey, noticeKey);

    for (const std::string& made : {std::string(), notice.text, answer.text, otherKey, noticeKey + "0",
                                    noticeKey.substr(0, noticeKey.size() - 1)}) {
        EXPECT_FALSE(queue.Take(made)) << made;
    }
    // Taken in any order, each as it was posted.
    EXPECT_TRUE(Same(queue.Take(answerKey), answer));
    EXPECT_TRUE(Same(queue.Take(noticeKey), notice));
    // Delivered once: a host that calls twice with one key gets nothing more.
    EXPECT_FALSE(queue.Take(noticeKey));
    EXPECT_FALSE(queue.Take(answerKey));
    EXPECT_TRUE(Same(other.Take(otherKey), notice));
}

// A host that drops requests never calls back for them: the queue keeps the
// newest messages only, up to its bound, and drops the oldest.
TEST(DeferredQueue, OnceFullItDropsTheOldestMessage) {
    vx::DeferredQueue queue;
    std::vector<std::string> keys;
    for (size_t i = 0; i < vx::kDeferredQueueBound + 2; ++i)
        keys.push_back(queue.Post({DeferredKind::Notice, 0, std::to_string(i)}));
    EXPECT_FALSE(queue.Take(keys[0]));
    EXPECT_FALSE(queue.Take(keys[1]));
    for (size_t i = 2; i < keys.size(); ++i) {
        const std::optional<DeferredMessage> taken = queue.Take(keys[i]);
        ASSERT_TRUE(taken) << i;
        EXPECT_EQ(taken->text, std::to_string(i));
    }
    // Emptied, it takes as many again.
    std::vector<std::string> again;
    for (size_t i = 0; i < vx::kDeferredQueueBound; ++i) again.push_back(queue.Post({DeferredKind::Notice, 0, "x"}));
    for (const std::string& key : again) EXPECT_TRUE(queue.Take(key)) << key;
}

}  // namespace
