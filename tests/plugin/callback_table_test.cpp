// A host built with the Microsoft ABI calls Invoke as entry 1 of the object's
// table. Calling any other entry there (a deleting destructor) would crash it.
#include "hostapi/callback_object.h"
#include "hostapi/deferred_request.h"
#include "plugin/menu.h"
#include "standins/host/host_simulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {

// As the host does it: the object's first field is its table; Invoke is entry 1.
int32_t CallSlot1(BwApiCallbackBase* object, int32_t id, const char* data) {
    auto* table = *reinterpret_cast<BwApiCallbackTable* const*>(object);
    return table->invoke(object, standin::kGarment, id, data);
}

TEST(CallbackTable, InvokeIsEntryOneOfEveryCallbackObject) {
    standin::HostSimulator host;

    vx::VStitcherMenu menu{vx::HostGeneration::V2019_1};
    EXPECT_EQ(CallSlot1(&menu.callback, 2, ""), 1);

    // A worker's notice, asked for by the key of its message.
    ASSERT_TRUE(vx::PostDeferredMessage({vx::DeferredKind::Notice, 0, "Import failed with error: UNKNOWN"}));
    const auto requests = host.Calls("BwApiUpdateSessionFunctionRequest_v2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(CallSlot1(&vx::TheImportErrorHandler.callback, 1, requests[0].args.at(2).c_str()), 1);
    auto notices = host.Calls("BwApiWndMessageBox");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].args, (std::vector<std::string>{"Import failed with error: UNKNOWN", "0"}));

    EXPECT_EQ(CallSlot1(&vx::TheSettingsWindow.callback, 99, "ignored"), 0);
    EXPECT_EQ(host.Violations(), 0);
}

// A callback whose Invoke throws, and one that sees what the host passed.
struct Throwing {
    BwApiCallbackBase callback{&vx::CallbackTable<Throwing, -7>::table};
    int32_t Invoke(BwApiGarment, int32_t, const char*) { throw std::runtime_error("escaped"); }
};
struct Recording {
    BwApiCallbackBase callback{&vx::CallbackTable<Recording, -1>::table};
    int32_t seenId = 0;
    std::string seenData;
    int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) {
        seenId = callbackId;
        seenData = data;
        return garment == standin::kGarment ? 42 : 0;
    }
};

TEST(CallbackTable, TheTableReachesTheOwnerAndNoExceptionReachesTheHost) {
    Throwing throwing;
    EXPECT_EQ(CallSlot1(&throwing.callback, 1, ""), -7) << "the owner's failure value, not an exception";

    Recording recording;
    EXPECT_EQ(CallSlot1(&recording.callback, 5, "page text"), 42);
    EXPECT_EQ(recording.seenId, 5);
    EXPECT_EQ(recording.seenData, "page text");
}

// The one place a render's result becomes the host's integer: each of ours as
// the host has always had it, and the host's own export error as it came.
TEST(CallbackTable, EachRenderResultReachesTheHostAsTheIntegerItAlwaysHad) {
    struct Case {
        vx::RenderResult result;
        int32_t host;
    };
    const Case cases[] = {
        {vx::RenderOutcome::HandedOver, 0},       {vx::RenderOutcome::NotExported, 1},
        {vx::RenderOutcome::WorkerNotStarted, 2}, {vx::RenderOutcome::StillSending, 3},
        {vx::RenderResult::ExportError(-4), -4},  {vx::RenderResult::ExportError(-27), -27},
        {vx::RenderResult::ExportError(1), 1},    {vx::RenderResult::ExportError(INT32_MIN), INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.description());
        EXPECT_EQ(vx::HostResult(c.result), c.host);
    }
}

}  // namespace
