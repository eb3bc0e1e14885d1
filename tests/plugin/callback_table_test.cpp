// A host built with the Microsoft ABI calls Invoke as entry 1 of the object's
// table. Calling any other entry there (a deleting destructor) would crash it.
#include "plugin/module_objects.h"
#include "standins/host/host_simulator.h"

#include <gtest/gtest.h>

namespace {

int32_t CallSlot1(BwApiCallbackBase* object, int32_t id, const char* data) {
    auto* table = *reinterpret_cast<BwApiCallbackTable* const*>(object);
    return table->invoke(object, standin::kGarment, id, data);
}

TEST(CallbackTable, InvokeIsEntryOneOfEveryCallbackObject) {
    standin::HostSimulator host;

    EXPECT_EQ(CallSlot1(&vx::TheMenu, 2, ""), 1);

    EXPECT_EQ(CallSlot1(&vx::TheImportErrorHandler, 1, "Import failed with error: UNKNOWN"), 1);
    auto notices = host.Calls("BwApiWndMessageBox");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].args, (std::vector<std::string>{"Import failed with error: UNKNOWN", "0"}));

    EXPECT_EQ(CallSlot1(&vx::TheSettingsWindow, 99, "ignored"), 0);
    EXPECT_EQ(host.Violations(), 0);
}

}  // namespace
