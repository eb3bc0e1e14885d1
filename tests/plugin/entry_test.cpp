// The plug-in DLL as a host loads it: the version gate, what it registers, and
// how its callback objects look to a host built with the Microsoft ABI.
#include "standins/host/host_simulator.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using standin::HostCall;
using standin::HostSimulator;

std::wstring PluginPath(const wchar_t* name) { return (vxtest::BinDir() / name).wstring(); }

struct GateCase {
    const char* about;
    bool accepted;
};

void ExpectGate(const wchar_t* dll, const GateCase& c) {
    HostSimulator host;
    host.SetHostText(c.about);
    ASSERT_TRUE(host.Load(PluginPath(dll)));
    EXPECT_EQ(host.Init(), c.accepted ? 1 : 0) << c.about;
    std::vector<std::string> functions;
    for (const auto& call : host.Journal()) functions.push_back(call.function);
    if (!c.accepted) {
        // Refusal touches nothing but the about text.
        const std::vector<std::string> gateOnly = {"BwApiStringCreate", "BwApiHostApplicationGet", "BwApiStringGet",
                                                   "BwApiStringRelease"};
        EXPECT_EQ(functions, gateOnly) << c.about;
    } else {
        EXPECT_EQ(host.Calls("BwApiPluginNameSet").size(), 1u) << c.about;
    }
    EXPECT_EQ(host.Violations(), 0);
}

TEST(HostGate, ThisBuildAcceptsItsGenerationOnly) {
    const GateCase cases[] = {
        {R"({"name":"VStitcher","version":"9.1"})", true},
        {R"({"name":"VStitcher","version":"9.1.0"})", true},
        {R"({"name":"VStitcher","version":"9.10"})", true},
        {R"({"name":"VStitcher","version":"10.2"})", true},
        {R"({"name":"VStitcher","version":"2019.1"})", true},
        {R"({"name":"VStitcher","version":"9.15.3"})", true},  // read as 9.1
        {R"({"name":"VStitcher","version":"9.0.5"})", false},
        {R"({"name":"VStitcher","version":"9.09"})", false},  // read as 9.0
        {R"({"name":"VStitcher","version":"8.5"})", false},
        {R"({"name":"VStitcher","version":"9"})", false},  // no dot anywhere after it: 8.0
        // No dot of its own: read up to one past the later dot, only "9" counts.
        {R"({"version":"9","build":"2019.1"})", false},
        {R"({"version":"10","build":"1.1"})", true},
        // The first occurrence of the letters counts, even inside a longer key.
        {R"({"api_version":"3.0","version":"2019.1"})", false},
        {R"({"api_version":"2019.1","version":"3.0"})", true},
        {R"({"name":"VStitcher"})", false},
        {"", false},
        {R"({"version":"abc.d"})", false},
        {R"({"version":" +9.5"})", true},
    };
    for (const auto& c : cases) ExpectGate(L"VantrixPlugin.dll", c);
}

TEST(HostGate, AnEightBuildAcceptsOnlyUpToEight) {
    const GateCase cases[] = {
        {R"({"version":"8.0"})", true},    {R"({"version":"7.5.2"})", true},
        {R"({"name":"VStitcher"})", true},  // no version reads as 8.0
        {R"({"version":"8.05"})", true},    // read as 8.0
        {R"({"version":"8.5"})", false},   {R"({"version":"2019.1"})", false},
        {R"({"version":"0.0"})", false},
    };
    for (const auto& c : cases) ExpectGate(L"VantrixPlugin_8_0.dll", c);
}

TEST(Entry, RegistersIdentifierNameAndMenusInOrder) {
    HostSimulator host;
    ASSERT_TRUE(host.Load(PluginPath(L"VantrixPlugin.dll")));
    ASSERT_EQ(host.Init(), 1);

    std::vector<HostCall> calls = host.Journal();
    ASSERT_EQ(calls.size(), 9u);
    calls.erase(calls.begin(), calls.begin() + 4);  // the gate's string calls
    EXPECT_EQ(calls[0].function, "BwApiIdentifierSet");
    const std::string& id = calls[0].args[0];
    // A fixed reverse-domain identifier of three lower-case labels.
    EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2) << id;
    for (char ch : id) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '.') << id;
    EXPECT_EQ(id, "com.orvane.vantrix") << "the host knows the plug-in by it";
    EXPECT_EQ(calls[1].function, "BwApiPluginNameSet");
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"Vantrix"});
    EXPECT_EQ(calls[2].function, "BwApiMenuFunctionAdd");
    EXPECT_EQ(calls[2].args[0], "Render to Vantrix");
    EXPECT_EQ(calls[2].args[2], "0");
    EXPECT_EQ(calls[3].function, "BwApiMenuFunctionAdd");
    EXPECT_EQ(calls[3].args[0], "Settings");
    EXPECT_EQ(calls[3].args[2], "1");
    EXPECT_EQ(calls[2].args[1], calls[3].args[1]) << "one menu object serves both entries";
    EXPECT_EQ(calls[4].function, "BwApiMenuFunctionReloadAdd");
    EXPECT_EQ(host.Violations(), 0);
}

TEST(Entry, UnknownMenuIdDoesNothingAndReturnsOne) {
    HostSimulator host;
    ASSERT_TRUE(host.Load(PluginPath(L"VantrixPlugin.dll")));
    ASSERT_EQ(host.Init(), 1);
    auto* menu =
        static_cast<BwApiCallbackBase*>(standin::PointerFromText(host.Calls("BwApiMenuFunctionAdd").at(0).args[1]));
    const size_t before = host.JournalSize();
    auto* table = *reinterpret_cast<BwApiCallbackTable* const*>(menu);
    EXPECT_EQ(table->invoke(menu, standin::kGarment, 2, ""), 1);
    EXPECT_EQ(host.JournalSize(), before);
}

}  // namespace
