// The real plug-in in a stand-in host, with the shell's real folder picker
// under a virtual X display. While the picker is up, a handler of one of the
// host's own windows unloads the plug-in, as the host's Reload entry would.
// The host must keep running, also when it kept its pointers to the plug-in and
// delivers the pick after the unload. The pick goes nowhere when the host
// dropped the plug-in's requests, and at most to the window it was asked in
// when it kept them.
#include "base/text.h"
#include "base/unique_handle.h"
#include "standins/host/host_simulator.h"
#include "tests/support/picker_user.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr UINT kUnloadPlugin = WM_APP + 1;
constexpr BwApiWindow kWindow = 7;  // the stand-in host's window id
const wchar_t* const kPluginModule = L"VantrixPlugin.dll";

struct HostRun {
    std::optional<DWORD> apartment;  // how the host's thread is initialised, if at all
    bool keepsPointers = false;      // the unload forgets nothing and deferred calls still come
    std::wstring start;              // the folder in the page's field
    standin::HostSimulator* host = nullptr;
    std::atomic<HWND> mainWindow{nullptr};
    std::atomic<bool> unloaded{false};
    bool pickerAsked = false;
    bool requested = false;   // the picker's thread asked for its answer after the unload
    bool moduleKept = false;  // the plug-in's module still there once the picker's thread has returned
    int delivered = -1;       // deferred calls delivered after the unload
    std::vector<standin::HostCall> afterUnload;
};

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kUnloadPlugin) {
        auto* run = reinterpret_cast<HostRun*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        run->host->Unload();
        run->unloaded = true;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Serves the thread's windows until `done` or the timeout; whether `done` came.
template <typename Done>
bool Pump(Done done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// The host's main thread: its main window, the plug-in, and its message loop.
DWORD WINAPI HostThread(void* param) {
    auto* run = static_cast<HostRun*>(param);
    if (run->apartment && CoInitializeEx(nullptr, *run->apartment) != S_OK) return 1;
    {
        standin::HostSimulator host;
        host.SetUnloadKeepsPointers(run->keepsPointers);
        run->host = &host;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VxTestHostMain";
        RegisterClassW(&wc);
        const HWND main = CreateWindowExW(0, wc.lpszClassName, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                          300, nullptr, nullptr, wc.hInstance, nullptr);
        if (main) {
            SetWindowLongPtrW(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run));
            if (host.Load((vxtest::BinDir() / kPluginModule).wstring()) && host.Init() == 1 &&
                host.SelectMenu(1) == 0) {
                run->mainWindow = main;
                // The plug-in hands the picker off and returns; the host's loop goes on.
                run->pickerAsked = host.RaiseHtmlEvent(kWindow, 2, "browse:|" + vx::WideToUtf8(run->start)) == 0;
                const size_t from = host.JournalSize();
                run->requested =
                    Pump([&] { return run->unloaded && !host.Calls("BwApiUpdateSessionFunctionRequest_v2").empty(); },
                         std::chrono::seconds(60));
                // Its thread returns right after asking, and with it the module's
                // last reference when nothing else keeps it.
                Pump([] { return !GetModuleHandleW(kPluginModule); }, std::chrono::seconds(1));
                run->moduleKept = GetModuleHandleW(kPluginModule) != nullptr;
                run->delivered = host.DeliverDeferred(500);
                run->afterUnload = host.JournalFrom(from);
            }
            DestroyWindow(main);
        }
    }
    if (run->apartment) CoUninitialize();
    return 0;
}

TEST(PickerAndUnload, ThePluginUnloadedWhileThePickerIsUpLeavesTheHostRunningAndThePickReachesNoOtherWindow) {
    // The host's thread in a multi-threaded apartment, or one the plug-in may
    // use as it likes: either way the picker must not keep the host's thread.
    struct Case {
        std::optional<DWORD> apartment;
        bool keepsPointers;
    };
    for (const Case c : {Case{COINIT_MULTITHREADED, false}, Case{std::nullopt, false}, Case{COINIT_MULTITHREADED, true},
                         Case{std::nullopt, true}}) {
        SCOPED_TRACE(std::string(c.apartment ? "multi-threaded host thread" : "uninitialised host thread") +
                     (c.keepsPointers ? ", a host that keeps its pointers" : ", a host that drops them"));
        vxtest::RegistryScope registry;
        vxtest::TempDir dir{L"vxunload"};
        std::error_code ec;
        fs::create_directories(dir.Path() / L"Tex" / L"Chosen", ec);
        ASSERT_FALSE(ec);
        HostRun run{c.apartment, c.keepsPointers, (dir.Path() / L"Tex").wstring()};
        vxtest::PickerUser user{L"Chosen"};
        user.whilePickerIsUp = [&run] {
            PostMessageW(run.mainWindow, kUnloadPlugin, 0, 0);
            for (int waits = 0; waits < 1000 && !run.unloaded; ++waits) Sleep(10);
        };
        const vx::UniqueHandleKernel userThread = user.Start();
        ASSERT_TRUE(userThread);
        const vx::UniqueHandleKernel host(CreateThread(nullptr, 0, &HostThread, &run, 0, nullptr));
        ASSERT_TRUE(host);
        // A host thread stuck for good cannot be taken back: end the program,
        // so that the failure is reported instead of the run hanging.
        if (WaitForSingleObject(host.get(), 90'000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "FAILED: the host's thread never ended (unloaded: %d, folder typed: %d)\n",
                         run.unloaded.load(), user.typed.load());
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        WaitForSingleObject(userThread.get(), 10'000);
        DWORD hostExit = 0;
        GetExitCodeThread(host.get(), &hostExit);
        ASSERT_EQ(hostExit, 0u) << "the host's thread could not enter its apartment";

        EXPECT_TRUE(run.pickerAsked) << "the plug-in did not take the browse request at once";
        EXPECT_TRUE(user.typed) << "no picker appeared";
        EXPECT_TRUE(run.unloaded) << "the host never unloaded the plug-in";
        EXPECT_TRUE(run.moduleKept) << "a module the host may still call went away";
        // The picker's answer was asked for; a host that had dropped the plug-in
        // drops it, one that kept its pointers delivers it.
        EXPECT_TRUE(run.requested) << "the picker's thread made no answer";
        EXPECT_EQ(run.delivered, c.keepsPointers ? 1 : 0);
        // The request carries only the key of the answer in the plug-in's
        // queue: what the answer says is seen where a host delivers it.
        bool chosen = false;
        for (const auto& call : run.afterUnload) {
            if (call.function == "BwApiWndHTMLMessageSend") {
                EXPECT_TRUE(c.keepsPointers) << "the pick reached a page";
                EXPECT_EQ(call.args.at(0), std::to_string(kWindow)) << "the pick reached another window";
                chosen = call.args.at(1).find("Chosen") != std::string::npos;
            }
        }
        if (c.keepsPointers) {
            EXPECT_TRUE(chosen) << "the picker's answer is not the folder chosen";
        }
    }
}

}  // namespace
