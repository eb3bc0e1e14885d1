// hostsim: a host for one plug-in, driven by a list of actions on the command line.
//
//   hostsim PLUGIN.dll [action ...]
//     --host-text TEXT | --garment NAME | --export-result N | --answer N | --window-id N|none | --keep-pointers
//     init | menu ID | deliver MS | html WINDOW KIND DATA | sleep MS | unload | journal
//
// Each action prints one line with its outcome. The exit code is 0, or 3 when the
// plug-in called the host off the host's main thread, or 2 on a usage error.
#include "base/text.h"
#include "standins/host/host_simulator.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PrintJournal(const std::vector<standin::HostCall>& calls) {
    for (const auto& c : calls) {
        std::printf("  %s(", c.function.c_str());
        for (size_t i = 0; i < c.args.size(); ++i) std::printf("%s\"%s\"", i ? ", " : "", c.args[i].c_str());
        std::printf(")%s\n", c.onMainThread ? "" : "  [off the main thread]");
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: hostsim PLUGIN.dll [init | menu ID | deliver MS | html WINDOW KIND DATA | "
                 "sleep MS | unload | journal | --host-text T | --garment N | --export-result N | "
                 "--answer N | --window-id N|none | --keep-pointers] ...\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(vx::WideToUtf8(wargv[i]));
    if (args.empty()) return Usage();

    standin::HostSimulator host;
    const std::wstring plugin = vx::Utf8ToWide(args[0]);
    if (!host.Load(plugin)) {
        std::printf("load %s -> failed (error %lu)\n", args[0].c_str(), ::GetLastError());
        return 1;
    }
    std::printf("load %s -> ok\n", args[0].c_str());

    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const std::string* v = nullptr;
        if (a == "init") {
            auto r = host.Init();
            std::printf("init -> %s\n", r ? std::to_string(*r).c_str() : "no BwApiPluginInit");
        } else if (a == "menu" && (v = next())) {
            auto r = host.SelectMenu(std::atoi(v->c_str()));
            std::printf("menu %s -> %s\n", v->c_str(), r ? std::to_string(*r).c_str() : "not registered");
        } else if (a == "deliver" && (v = next())) {
            std::printf("deliver -> %d\n", host.DeliverDeferred(std::atoi(v->c_str())));
        } else if (a == "html" && i + 3 < args.size()) {
            const int window = std::atoi(args[++i].c_str());
            const int kind = std::atoi(args[++i].c_str());
            const std::string& data = args[++i];
            auto r = host.RaiseHtmlEvent(window, kind, data);
            std::printf("html %d %d -> %s\n", window, kind, r ? std::to_string(*r).c_str() : "not registered");
        } else if (a == "sleep" && (v = next())) {
            ::Sleep(static_cast<DWORD>(std::atoi(v->c_str())));
        } else if (a == "unload") {
            host.Unload();
            std::printf("unload -> ok\n");
        } else if (a == "journal") {
            PrintJournal(host.Journal());
        } else if (a == "--host-text" && (v = next())) {
            host.SetHostText(*v);
        } else if (a == "--garment" && (v = next())) {
            host.SetGarmentName(*v);
        } else if (a == "--export-result" && (v = next())) {
            host.SetExportResult(std::atoi(v->c_str()));
        } else if (a == "--answer" && (v = next())) {
            host.QueueMessageBoxAnswer(std::atoi(v->c_str()));
        } else if (a == "--window-id" && (v = next())) {
            host.SetWindowId(*v == "none" ? 0 : std::atoi(v->c_str()), *v != "none");
        } else if (a == "--keep-pointers") {
            host.SetUnloadKeepsPointers(true);
        } else {
            return Usage();
        }
        std::fflush(stdout);
    }
    const int violations = host.Violations();
    if (violations) std::printf("%d host call(s) made off the host's main thread\n", violations);
    return violations ? 3 : 0;
}
