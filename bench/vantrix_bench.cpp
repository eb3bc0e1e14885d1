// The benchmarks: what the plug-in costs the application it runs in. Each
// figure is measured in turns with a baseline of what the least a plug-in could
// do there would cost, in the same run, and printed as a Markdown table.
//
// Run it through scripts/bench: it clears and fills SOFTWARE\Orvane in both
// registry hives of the prefix it runs in, and removes them again at the end.
#include "base/renderer_versions.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf8_path.h"
#include "export/export_request.h"
#include "handoff/import_job.h"
#include "hostapi/deferred_queue.h"
#include "livelink/find_model.h"
#include "livelink/live_link_helper.h"
#include "livelink/live_link_lock.h"
#include "livelink/scene_query.h"
#include "log/log.h"
#include "lookup/installation_info.h"
#include "settings/plugin_settings.h"
#include "settings/renderer_settings_file.h"
#include "settings/settings_key_names.h"
#include "standins/host/host_simulator.h"
#include "tests/support/standin_renderer.h"
#include "tests/support/support.h"
#include "window/folder_opener.h"
#include "window/folder_picker.h"
#include "window/page_answer.h"
#include "window/settings_window.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- measuring ----

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
    double p50 = 0, p99 = 0;  // microseconds
    size_t n = 0;
};

// Nearest-rank percentiles.
Stats Summarise(std::vector<double> us) {
    if (us.empty()) return {};
    std::sort(us.begin(), us.end());
    const auto rank = [&](double q) {
        const auto i = static_cast<size_t>(std::ceil(q * static_cast<double>(us.size())));
        return us[std::clamp<size_t>(i, 1, us.size()) - 1];
    };
    return {rank(0.50), rank(0.99), us.size()};
}

// One kind of sample: `body` is timed; `settle`, untimed, runs after it, to
// check the result and wait for whatever the body left running. A sample timed
// in parts, with untimed waits between them, gives its own time as `measure`
// in place of a body.
struct Task {
    std::function<void()> body;
    std::function<void()> settle;
    std::function<double()> measure;  // microseconds
};

double TimeOnce(const Task& task) {
    if (task.measure) {
        const double us = task.measure();
        if (task.settle) task.settle();
        return us;
    }
    const auto start = Clock::now();
    task.body();
    const auto end = Clock::now();
    if (task.settle) task.settle();
    return Micros(end - start);
}

struct Pair {
    Stats figure, baseline;
};

// Figure and baseline in turns, so that whatever else the machine is doing
// weighs on both alike.
Pair Alternate(int warmup, int reps, const Task& figure, const Task& baseline) {
    for (int i = 0; i < warmup; ++i) {
        TimeOnce(figure);
        TimeOnce(baseline);
    }
    std::vector<double> f, b;
    f.reserve(static_cast<size_t>(reps));
    b.reserve(static_cast<size_t>(reps));
    for (int i = 0; i < reps; ++i) {
        f.push_back(TimeOnce(figure));
        b.push_back(TimeOnce(baseline));
    }
    return {Summarise(std::move(f)), Summarise(std::move(b))};
}

// `threads` threads run `statement` `perThread` times each, all starting
// together; each run is one sample.
std::vector<double> Concurrently(int threads, int perThread, const std::function<void()>& statement) {
    std::vector<std::vector<double>> samples(static_cast<size_t>(threads));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            auto& mine = samples[static_cast<size_t>(t)];
            mine.reserve(static_cast<size_t>(perThread));
            ++ready;
            while (!go) std::this_thread::yield();
            for (int i = 0; i < perThread; ++i) {
                const auto start = Clock::now();
                statement();
                mine.push_back(Micros(Clock::now() - start));
            }
        });
    while (ready < threads) std::this_thread::yield();
    go = true;
    for (auto& th : pool) th.join();
    std::vector<double> all;
    for (const auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    return all;
}

template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        ::Sleep(1);
    }
    return true;
}

// Threads of this process, or -1 when they cannot be counted.
int ThreadCount() {
    const vx::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    int n = 0;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == self) ++n;
    return n;
}

// Samples after which a thread started by the timed part was still alive a
// while later; the next sample then ran beside it.
int g_stragglers = 0;

void WaitForThreads(int idle) {
    if (!WaitUntil(
            [idle] {
                const int n = ThreadCount();
                return n >= 0 && n <= idle;
            },
            2000))
        ++g_stragglers;
}

void Require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// ---- the table ----

struct Row {
    std::string id, figure;
    Stats f;
    std::string perUnit;  // p50 per unit of input, for figures that have an input size
    std::string baseline;
    Stats b;
    std::string target;
};

std::string Duration(double us) {
    char buf[32];
    if (us < 10)
        std::snprintf(buf, sizeof buf, "%.2f µs", us);
    else if (us < 1000)
        std::snprintf(buf, sizeof buf, "%.1f µs", us);
    else if (us < 1e6)
        std::snprintf(buf, sizeof buf, "%.2f ms", us / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.2f s", us / 1e6);
    return buf;
}

std::string Ratio(double figure, double baseline) {
    if (baseline <= 0) return "–";
    char buf[32];
    const double r = figure / baseline;
    std::snprintf(buf, sizeof buf, r < 100 ? "%.1f×" : "%.0f×", r);
    return buf;
}

std::string Verdict(const Stats& s, double limitUs, const char* limit) {
    return std::string(s.p99 < limitUs ? "**PASS**" : "**MISS**") + " (p99 < " + limit + ")";
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf(
        "| # | figure | n | p50 | p99 | per unit (p50) | baseline | baseline p50 | baseline p99 | ratio (p50) | target "
        "|\n");
    std::printf("|---|---|--:|--:|--:|--:|---|--:|--:|--:|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %s | %llu | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.id.c_str(), r.figure.c_str(),
                    static_cast<unsigned long long>(r.f.n), Duration(r.f.p50).c_str(), Duration(r.f.p99).c_str(),
                    r.perUnit.empty() ? "–" : r.perUnit.c_str(), r.baseline.c_str(), Duration(r.b.p50).c_str(),
                    Duration(r.b.p99).c_str(), Ratio(r.f.p50, r.b.p50).c_str(),
                    r.target.empty() ? "–" : r.target.c_str());
}

// How the cost per unit of input changes from the smaller size to the larger:
// above about 1 the figure grows faster than its input.
void PrintGrowth(const char* what, const char* unit, const Row& small, double smallUnits, const Row& large,
                 double largeUnits) {
    const double perSmall = small.f.p50 / smallUnits, perLarge = large.f.p50 / largeUnits;
    const double change = perLarge / perSmall;
    std::printf("- %s: %s per %s at %.0f, %s at %.0f (×%.2f per %s for ×%.0f input): %s\n", what,
                Duration(perSmall).c_str(), unit, smallUnits, Duration(perLarge).c_str(), largeUnits, change, unit,
                largeUnits / smallUnits, change <= 1.5 ? "no faster than linear" : "**faster than linear**");
}

std::string Machine() {
    using VersionFn = const char* (*)();
    const auto wineVersion = reinterpret_cast<VersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    return (wineVersion ? "Wine " + std::string(wineVersion()) : std::string("Windows")) + ", " +
           std::to_string(system.dwNumberOfProcessors) + " logical processors";
}

void Progress(const char* what) {
    std::fprintf(stderr, "measuring %s ...\n", what);
    std::fflush(stderr);
}

// ---- what is measured against ----

const std::string kModel = "Dress";  // the stand-in host's garment, and the model searched for

void ClearRegistry() { vxtest::RegistryScope clear; }

// A renderer installation that validates, with the settings file that names its textures folder.
struct Renderer {
    vxtest::TempDir dir{L"vxbench-renderer"};
    fs::path exe = dir.Path() / L"bin" / L"Vantrix.exe";
    fs::path resources = dir.Path() / L"resources";

    Renderer() {
        vxtest::WriteFile(exe, "MZ");
        vxtest::WriteFile(resources / L"VX9Settings.xml", "<settings><folders><textures_default>" +
                                                              vx::PathToUtf8(dir.Path() / L"textures") +
                                                              "</textures_default></folders></settings>");
    }
    void Register(HKEY hive, int version) const {
        vxtest::Register({hive, version, exe.wstring(), L"", resources.wstring()});
    }
};

// The plug-in's settings key and value names, as the plug-in itself spells them.
struct SettingsNames {
    std::wstring key, texturesDir, includeAvatar;
};

SettingsNames PluginSettingsNames() { return {vx::SettingsKeyPath(), vx::kTexturesDirValue, vx::kIncludeAvatarValue}; }

// One RegOpenKeyExW + RegQueryValueExW + RegCloseKey of a value that is there.
Task RegistryReadBaseline(const std::wstring& key, const wchar_t* value, LSTATUS& status) {
    return {[&status, key, value] {
                vx::UniqueHKey k;
                status = ::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.put());
                if (status != ERROR_SUCCESS) {
                    k.release();
                    return;
                }
                wchar_t text[MAX_PATH];
                DWORD bytes = sizeof text;
                status = ::RegQueryValueExW(k.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
            },
            [&status] { Require(status == ERROR_SUCCESS, "the baseline's registry value is missing"); }};
}

// A start-up target: the figure's p50 at most `limit` times a reference's p50.
std::string RatioVerdict(double figureP50, double referenceP50, double limit, const std::string& reference) {
    char text[96];
    std::snprintf(text, sizeof text, " (p50 ≤ %g× %s)", limit, reference.c_str());
    return std::string(figureP50 <= limit * referenceP50 ? "**PASS**" : "**MISS**") + text;
}

// ---- 1: the plug-in's initialisation ----

std::vector<Row> BenchInit(const fs::path& bin) {
    Progress("1: BwApiPluginInit");
    ClearRegistry();
    const Renderer renderer;
    renderer.Register(HKEY_CURRENT_USER, 9);
    Require(!vx::ExplainDefaultTexturesDirIn(renderer.resources.wstring()).folder.empty(),
            "the renderer's settings file names no textures folder");

    // The module as it ships, stripped: the one beside the tests keeps its
    // debug sections, which the loader would map with it.
    const std::wstring plugin = (bin.parent_path() / L"ship" / L"stage" / L"VantrixPlugin.dll").wstring();
    const std::wstring empty = (bin / L"bench_empty.dll").wstring();
    standin::HostSimulator host;
    // Every sample is a fresh module: the settings record is built once per load.
    const Task init{[&] {
        Require(host.Load(plugin) && host.Init() == 1, "VantrixPlugin.dll did not load and initialise");
        host.Unload();
    }};
    const Task baseline{[&] {
        const vx::UniqueModule module(::LoadLibraryW(empty.c_str()));
        using ExportFn = int (*)();
        const auto call =
            reinterpret_cast<ExportFn>(reinterpret_cast<void*>(::GetProcAddress(module.get(), "BenchEmptyExport")));
        Require(call && call() == 1, "bench_empty.dll did not load");
    }};
    const Pair p = Alternate(20, 600, init, baseline);
    return {{"1", "`BwApiPluginInit` of the shipped DLL, renderer installed: LoadLibrary + init + FreeLibrary",
             p.figure, "", "empty DLL: LoadLibrary + one export + FreeLibrary", p.baseline,
             RatioVerdict(p.figure.p50, p.baseline.p50, 3, "the baseline")}};
}

// ---- 2: "Render to Vantrix" on the host's thread ----

std::vector<Row> BenchRender(const fs::path& bin) {
    Progress("2: Render to Vantrix");
    // No renderer: each worker ends at once with "installation not found" and
    // removes its file, so samples measure the host thread, not a render.
    ClearRegistry();
    const vxtest::TempDir textures(L"vxbench-textures");
    const SettingsNames names = PluginSettingsNames();
    vxtest::SetRegValue(HKEY_CURRENT_USER, names.key, names.texturesDir, textures.Wide());
    vxtest::SetRegValue(HKEY_CURRENT_USER, names.key, names.includeAvatar, L"false");

    standin::HostSimulator host;
    host.SetGarmentName(kModel);
    Require(host.Load((bin / L"VantrixPlugin.dll").wstring()) && host.Init() == 1,
            "VantrixPlugin.dll did not load and initialise");
    const fs::path exported = textures.Path() / (vx::Utf8ToWide(kModel) + L".fbx");
    int idle = ThreadCount();

    int32_t result = -1;
    const Task render{[&] { result = host.SelectMenu(0).value_or(-1); },
                      [&] {
                          Require(result == 0, "Render to Vantrix returned " + std::to_string(result));
                          int delivered = 0;
                          Require(WaitUntil([&] { return (delivered += host.DeliverDeferred(50)) > 0; }, 10000),
                                  "the worker sent no notice");
                          std::error_code ec;
                          Require(WaitUntil([&] { return !fs::exists(exported, ec); }, 5000),
                                  "the worker left the exported file");
                          WaitForThreads(idle);
                      }};
    TimeOnce(render);
    const auto boxes = host.Calls("BwApiWndMessageBox");
    Require(!boxes.empty() && boxes.back().args[0].find("VANTRIX INSTALLATION NOT FOUND") != std::string::npos,
            "the worker did not end with \"installation not found\"");
    ::Sleep(50);
    idle = ThreadCount();

    // The request of the shipped module's generation.
    const std::string request = vx::BuildExportRequest(vx::HostGeneration::V2019_1, vx::PathToUtf8(exported), "false");
    const Task exportOnly{[&] {
                              vx::OnHostThread();
                              result = BwApiRenderExport3DObject(standin::kGarment, request.c_str());
                          },
                          [&] {
                              Require(result == 0, "the stand-in's export failed");
                              std::error_code ec;
                              fs::remove(exported, ec);
                          }};

    // A plug-in that did no more than read its two settings and start a worker.
    std::atomic<bool> ran{false};
    LSTATUS status[2] = {};
    const Task baseline{
        [&] {
            wchar_t text[MAX_PATH];
            DWORD bytes = sizeof text;
            status[0] = ::RegGetValueW(HKEY_CURRENT_USER, names.key.c_str(), names.texturesDir.c_str(), RRF_RT_REG_SZ,
                                       nullptr, text, &bytes);
            bytes = sizeof text;
            status[1] = ::RegGetValueW(HKEY_CURRENT_USER, names.key.c_str(), names.includeAvatar.c_str(), RRF_RT_REG_SZ,
                                       nullptr, text, &bytes);
            std::thread([&ran] { ran = true; }).detach();
        },
        [&] {
            Require(status[0] == ERROR_SUCCESS && status[1] == ERROR_SUCCESS, "the baseline's settings are missing");
            Require(WaitUntil([&] { return ran.load(); }, 5000), "the baseline's thread never ran");
            ran = false;
            WaitForThreads(idle);
        }};
    const char* baselineText = "one thread started + `RegGetValueW` ×2";
    const Pair whole = Alternate(10, 500, render, baseline);
    const Pair exportAlone = Alternate(10, 500, exportOnly, baseline);
    return {{"2a", "\"Render to Vantrix\" on the host thread: `SelectMenu(0)`, worker started", whole.figure, "",
             baselineText, whole.baseline, Verdict(whole.figure, 5000, "5 ms")},
            {"2b", "of which the stand-in host's export alone (`BwApiRenderExport3DObject`)", exportAlone.figure, "",
             baselineText, exportAlone.baseline, ""}};
}

// ---- 3: finding the installation ----

// The dense broken layout of 3a and 3b: in both hives the active path, the
// version value and every version key from 5 to 20 name an installation whose
// program is gone.
void RegisterDenseBroken(const vxtest::TempDir& dir) {
    const fs::path resources = dir.Path() / L"resources";
    std::error_code ec;
    fs::create_directories(resources, ec);
    const std::wstring missing = (dir.Path() / L"bin" / L"Vantrix.exe").wstring();
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (int v = 5; v <= 20; ++v) vxtest::Register({hive, v, missing, L"", resources.wstring()});
        vxtest::SetMakerValue(hive, L"VantrixActivePath", L"C:\\Program Files\\Orvane\\Vantrix 12\\");
        vxtest::SetMakerValue(hive, L"VantrixVersion", L"Vantrix 15");
    }
}

std::vector<Row> BenchLookup() {
    Progress("3: installation lookup");
    std::vector<Row> rows;
    const vx::InstallationInfo& info = vx::InstallationInfo::Instance();
    std::optional<std::wstring> found;
    LSTATUS status = ERROR_SUCCESS;
    const char* baselineText = "`RegOpenKeyExW` + `RegQueryValueExW` + `RegCloseKey`";
    const auto expectNothing = [&](int minVersion, int maxVersion) {
        return Task{[&, minVersion, maxVersion] {
                        found = info.GetBinName({minVersion, maxVersion});
                    },
                    [&] { Require(!found, "an invalid installation was accepted"); }};
    };
    {
        // The dense worst case: in both hives the active path, the version value and
        // every version key from 5 to 20 name an installation that does not validate.
        // Each key present in the range has to be opened and read once.
        ClearRegistry();
        const vxtest::TempDir dir(L"vxbench-lookup");
        RegisterDenseBroken(dir);
        const Task baseline = RegistryReadBaseline(L"SOFTWARE\\Orvane\\Vantrix 20", L"BinName", status);
        struct Width {
            const char* id;
            int minVersion, maxVersion;
        };
        for (const Width w : {Width{"3a", 5, 20}, Width{"3b", 17, 20}}) {
            const int keys = 2 * (w.maxVersion - w.minVersion + 1);
            const Pair p = Alternate(10, 400, expectNothing(w.minVersion, w.maxVersion), baseline);
            rows.push_back({w.id,
                            "`GetBinName(" + std::to_string(w.minVersion) + ", " + std::to_string(w.maxVersion) +
                                ")`, every key broken: " + std::to_string(keys) + " version keys read",
                            p.figure, Duration(p.figure.p50 / keys) + " per key", baselineText, p.baseline,
                            "– (linear in the keys present)"});
        }
    }
    {
        // The usual case: one installation, the active one, in the current user's hive.
        ClearRegistry();
        const Renderer renderer;
        renderer.Register(HKEY_CURRENT_USER, 9);
        vxtest::SetMakerValue(HKEY_CURRENT_USER, L"VantrixActivePath", L"C:\\Program Files\\Orvane\\Vantrix 9\\");
        vxtest::SetMakerValue(HKEY_CURRENT_USER, L"VantrixVersion", L"Vantrix 9");
        const Task lookup{[&] {
                              found = info.GetBinName({5, 20});
                          },
                          [&] { Require(found == renderer.exe.wstring(), "the valid installation was not found"); }};
        const Task baseline = RegistryReadBaseline(L"SOFTWARE\\Orvane\\Vantrix 9", L"BinName", status);
        const Pair p = Alternate(10, 400, lookup, baseline);
        rows.push_back({"3c", "`GetBinName(5, 20)`, the active installation validates", p.figure, "", baselineText,
                        p.baseline, ""});
    }
    const double valid = rows.back().f.p50;
    {
        // The usual way nothing validates: the same registry after the program was
        // removed and its keys were left behind.
        ClearRegistry();
        const vxtest::TempDir dir(L"vxbench-removed");
        const fs::path resources = dir.Path() / L"resources";
        std::error_code ec;
        fs::create_directories(resources, ec);
        vxtest::Register(
            {HKEY_CURRENT_USER, 9, (dir.Path() / L"bin" / L"Vantrix.exe").wstring(), L"", resources.wstring()});
        vxtest::SetMakerValue(HKEY_CURRENT_USER, L"VantrixActivePath", L"C:\\Program Files\\Orvane\\Vantrix 9\\");
        vxtest::SetMakerValue(HKEY_CURRENT_USER, L"VantrixVersion", L"Vantrix 9");
        const Task baseline = RegistryReadBaseline(L"SOFTWARE\\Orvane\\Vantrix 9", L"BinName", status);
        const Pair p = Alternate(10, 400, expectNothing(5, 20), baseline);
        rows.push_back({"3d", "`GetBinName(5, 20)`, the active installation's program removed", p.figure, "",
                        baselineText, p.baseline, RatioVerdict(p.figure.p50, valid, 2, "3c")});
    }
    return rows;
}

// ---- 6: the settings page's requests, as the host's thread pays for them ----

// The p99 of a figure at most `limit` times its baseline's p99.
std::string TailVerdict(const Pair& p, double limit) {
    char text[64];
    std::snprintf(text, sizeof text, " (p99 ≤ %g× the baseline's)", limit);
    return std::string(p.figure.p99 <= limit * p.baseline.p99 ? "**PASS**" : "**MISS**") + text;
}

// What the host's thread spends on one request the page makes: the event that
// hands it off, and, once the request's own thread has queued its answer, the
// deferred call that gives it to the page. The wait between them is not the
// host's: its thread serves its windows meanwhile.
Task PageRequest(standin::HostSimulator& host, BwApiWindow window, const std::string& request,
                 const std::string& answerPrefix) {
    return {nullptr,
            [&host, answerPrefix] {
                const auto sent = host.Calls("BwApiWndHTMLMessageSend");
                Require(!sent.empty() && sent.back().args.at(1).rfind(answerPrefix, 0) == 0,
                        "the answer was not sent as expected: " + answerPrefix);
            },
            [&host, window, request] {
                auto start = Clock::now();
                Require(host.RaiseHtmlEvent(window, 2, request) == 0, "the request was refused: " + request);
                double us = Micros(Clock::now() - start);
                Require(WaitUntil([&] { return host.DeferredQueued() > 0; }, 20'000), "no answer came: " + request);
                start = Clock::now();
                Require(host.DeliverDeferred(0) == 1, "the answer was not delivered: " + request);
                us += Micros(Clock::now() - start);
                return us;
            }};
}

// What the page already asks of the host's thread when it opens: the settings message.
Task PageReady(standin::HostSimulator& host, BwApiWindow window) {
    return {[&host, window] { Require(host.RaiseHtmlEvent(window, 4, "") == 0, "the page-ready event failed"); },
            [&host] {
                const auto sent = host.Calls("BwApiWndHTMLMessageSend");
                Require(!sent.empty() && sent.back().args.at(1).rfind("false:", 0) == 0,
                        "the settings message was not sent");
            }};
}

struct PageLayout {
    const char* what;
    bool valid;
};
constexpr PageLayout kPageLayouts[] = {{"a valid installation", true}, {"every key broken, as in 3a", false}};

// Lays out the layout's installation in the registry, and on disk in `renderer` or `broken`.
void LayOut(const PageLayout& layout, const Renderer& renderer, const vxtest::TempDir& broken) {
    ClearRegistry();
    if (layout.valid) {
        // Version 9 with its live-link library, active, as its installer leaves it.
        vxtest::Register({HKEY_CURRENT_USER, 9, renderer.exe.wstring(), (renderer.dir.Path() / L"bin").wstring(),
                          renderer.resources.wstring()});
        vxtest::WriteFile(renderer.dir.Path() / L"bin" / L"orvvantrixlive6_64.so", "MZ");
        vxtest::SetMakerValue(HKEY_CURRENT_USER, L"VantrixActivePath", L"C:\\Program Files\\Orvane\\Vantrix 9\\");
        vxtest::SetMakerValue(HKEY_CURRENT_USER, L"VantrixVersion", L"Vantrix 9");
    } else {
        RegisterDenseBroken(broken);
    }
}

// The folder picker and the shell, answering at once: what the host's thread
// pays does not depend on how long the designer or Explorer take.
vx::FolderPick PickedAtOnce(HWND, const std::wstring&) { return {vx::PickOutcome::Chosen, L"C:\\Picked"}; }
BOOL WINAPI ShellTakesIt(SHELLEXECUTEINFOW*) { return TRUE; }

// The plug-in's deferred-call object, as the module wires it: page answers to the window.
struct AnswersToWindow {
    BwApiCallbackBase callback{&vx::CallbackTable<AnswersToWindow, vx::kInvokeFailedResult>::table};
    vx::VStitcherSettings* window = nullptr;
    int32_t Invoke(BwApiGarment, int32_t, const char* data) VX_REQUIRES(vx::TheHostThread) {
        const std::optional<vx::DeferredMessage> message = vx::TheDeferredQueue().Take(data ? data : "");
        if (!message || message->kind != vx::DeferredKind::PageAnswer) return vx::kInvokeFailedResult;
        vx::DeliverPageAnswer(*window, message->session, message->text);
        return 0;
    }
};

std::vector<Row> BenchPageRequests(const fs::path& bin) {
    vx::OnHostThread();  // the benchmark's thread plays the host's
    Progress("6: the settings page's requests");
    std::vector<Row> rows;
    constexpr BwApiWindow kWindow = 7;  // the stand-in host's window id
    const char* ids[][3] = {{"6a", "6c", "6e"}, {"6b", "6d", "6f"}};
    for (size_t l = 0; l < std::size(kPageLayouts); ++l) {
        const PageLayout& layout = kPageLayouts[l];
        const Renderer renderer;
        const vxtest::TempDir broken(L"vxbench-status");
        LayOut(layout, renderer, broken);
        {
            // The status through the real module: it gathers what a render would find.
            standin::HostSimulator host;
            Require(host.Load((bin / L"VantrixPlugin.dll").wstring()) && host.Init() == 1,
                    "VantrixPlugin.dll did not load and initialise");
            Require(host.SelectMenu(1) == 0, "the settings window did not open");
            const std::string expected =
                layout.valid ? "status:|{\"renderer\":{\"version\":9" : "status:|{\"renderer\":null";
            const Pair p =
                Alternate(10, 400, PageRequest(host, kWindow, "status:|", expected), PageReady(host, kWindow));
            rows.push_back({ids[l][0], std::string("the Status view's status request, ") + layout.what, p.figure, "",
                            "the settings message (page-ready event)", p.baseline, TailVerdict(p, 1.5)});
        }
        // Open log folder and Browse… through the settings layer itself, with the
        // shell and the picker answering at once, so that no Explorer window or
        // dialog is shown hundreds of times.
        standin::HostSimulator host;
        vx::VStitcherSettings window;
        AnswersToWindow answers;
        answers.window = &window;
        window.deferredCall = &answers.callback;
        const auto previousDialog = vx::SetFolderDialog(&PickedAtOnce);
        const auto previousShell = vx::SetShellExecute(&ShellTakesIt);
        Require(vx::OpenSettingsWindow(window) == 0 && window.windowOpen, "the settings window did not open");
        const std::string logAnswer = layout.valid ? "open-log-folder:|" : "open-log-folder:|No Vantrix";
        const Pair open =
            Alternate(10, 400, PageRequest(host, kWindow, "open-log-folder:|", logAnswer), PageReady(host, kWindow));
        rows.push_back({ids[l][1], std::string("Open log folder, ") + layout.what, open.figure, "",
                        "the settings message (page-ready event)", open.baseline, TailVerdict(open, 1.5)});
        const std::string field = "browse:|" + vx::PathToUtf8(renderer.resources);
        const Pair browse =
            Alternate(10, 400, PageRequest(host, kWindow, field, "browse:|C:\\Picked"), PageReady(host, kWindow));
        rows.push_back({ids[l][2], std::string("Browse…, ") + layout.what, browse.figure, "",
                        "the settings message (page-ready event)", browse.baseline, TailVerdict(browse, 1.5)});
        vx::SetFolderDialog(previousDialog);
        vx::SetShellExecute(previousShell);
    }
    ClearRegistry();
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    return rows;
}

// ---- 4: has the model arrived? ----

// A scene reply with `models` models in the active set, the one searched for last.
std::string SceneReply(int models, bool selfClosing) {
    const std::string end = selfClosing ? "\"/>" : "\"></model>";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scene name=\"scene\">"
        "<modelset name=\"default\" modelset=\"active\">";
    for (int i = 1; i < models; ++i) xml += "<model name=\"Model " + std::to_string(i) + end;
    xml += "<model name=\"" + kModel + end + "</modelset></scene>\n";
    return xml;
}

Task ArrivalCheck(const std::string& xml, bool& held) {
    return {[&] { held = vx::SceneHoldsModel(xml.c_str(), kModel, 4); },
            [&] { Require(held, "the model was not found in the scene"); }};
}

std::string MedianVerdict(const Stats& s, double limitUs, const char* limit) {
    return std::string(s.p50 <= limitUs ? "**PASS**" : "**MISS**") + " (p50 ≤ " + limit + ")";
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    out.reserve(part.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// How much stack `body` takes, on a fresh thread with 1 MiB reserved: the
// stack below this frame is painted first, and the lowest byte found changed
// afterwards is as far as it reached. A parser that recursed per level would
// overflow long before a million levels.
size_t StackUse(const std::function<void()>& body) {
    struct Run {
        const std::function<void()>* body;
        size_t used;
    } run{&body, 0};
    const auto main = [](void* p) -> DWORD {
        auto* r = static_cast<Run*>(p);
        volatile unsigned char marker = 0;
        MEMORY_BASIC_INFORMATION region{};
        ::VirtualQuery(const_cast<unsigned char*>(&marker), &region, sizeof region);
        const uintptr_t top = reinterpret_cast<uintptr_t>(&marker) - 1024;
        const uintptr_t bottom = reinterpret_cast<uintptr_t>(region.AllocationBase) + 64 * 1024;  // guard pages
        for (uintptr_t a = top; a > bottom; --a) *reinterpret_cast<volatile unsigned char*>(a) = 0xA5;
        (*r->body)();
        uintptr_t a = bottom + 1;
        while (a < top && *reinterpret_cast<volatile unsigned char*>(a) == 0xA5) ++a;
        r->used = top - a;
        return marker;
    };
    const vx::UniqueHandleKernel thread(
        ::CreateThread(nullptr, 1 << 20, main, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    Require(thread.get() != nullptr, "cannot start a thread");
    ::WaitForSingleObject(thread.get(), INFINITE);
    return run.used;
}

// Bounded time, and a stack that does not grow with the nesting: what the
// shallowest input takes, give or take a page.
std::string BoundedVerdict(const Stats& s, double limitUs, const char* limit, size_t stack, size_t shallowStack) {
    const bool ok = s.p50 <= limitUs && stack <= shallowStack + 4096;
    return std::string(ok ? "**PASS**" : "**MISS**") + " (p50 ≤ " + limit + "; stack " + std::to_string(stack) +
           " bytes, baseline's " + std::to_string(shallowStack) + ")";
}

std::vector<Row> BenchArrival() {
    Progress("4: arrival check");
    std::vector<Row> rows;
    const std::string small = SceneReply(10, false);
    bool held = false, smallHeld = false;
    const Task baseline = ArrivalCheck(small, smallHeld);
    struct Size {
        const char* id;
        int models, warmup, reps;
        double limitUs;
        const char* limit;
    };
    for (const Size s : {Size{"4a", 1000, 10, 500, 0, ""}, Size{"4b", 10000, 5, 200, 5000, "5 ms"},
                         Size{"4c", 100000, 2, 30, 50000, "50 ms"}}) {
        const std::string xml = SceneReply(s.models, false);
        const Pair p = Alternate(s.warmup, s.reps, ArrivalCheck(xml, held), baseline);
        char models[32];
        std::snprintf(models, sizeof models, "%d,%03d", s.models / 1000, s.models % 1000);
        rows.push_back({s.id, std::string("`SceneHoldsModel`, ") + models + " models, the match last", p.figure,
                        Duration(p.figure.p50 / s.models) + " per model", "the same, 10 models", p.baseline,
                        s.limitUs > 0 ? MedianVerdict(p.figure, s.limitUs, s.limit) : ""});
    }

    const size_t smallStack = StackUse([&] { smallHeld = vx::SceneHoldsModel(small.c_str(), kModel, 4); });
    // Nesting: the model first, then a million levels below it, or 100,000
    // levels whose end tags hide in comments.
    const std::string head = "<scene><modelset modelset=\"active\"><model name=\"" + kModel + "\"/></modelset>";
    struct Deep {
        const char* id;
        const char* what;
        std::string xml;
    };
    for (const Deep& d :
         {Deep{"4d", "a reply nested 1,000,000 levels deep", head + Repeat("<a>", 1'000'000)},
          Deep{"4e", "a reply of `<a><!--</a>-->` 100,000 times", head + Repeat("<a><!--</a>-->", 100'000)}}) {
        const Pair p = Alternate(1, 10, ArrivalCheck(d.xml, held), baseline);
        const size_t stack = StackUse([&] { held = vx::SceneHoldsModel(d.xml.c_str(), kModel, 4); });
        Require(held, "the model was not found in the deep scene");
        rows.push_back({d.id, std::string("`SceneHoldsModel`, ") + d.what, p.figure, "", "the same, 10 models",
                        p.baseline, BoundedVerdict(p.figure, 1e6, "1 s", stack, smallStack)});
    }

    // The renderer's settings file, read from disk at start-up.
    const vxtest::TempDir dir(L"vxbench-settings");
    const fs::path deep = dir.Path() / L"deep", plain = dir.Path() / L"plain";
    const std::string folders = "<folders><textures_default>D:\\Tex</textures_default></folders>";
    vxtest::WriteFile(deep / L"VX9Settings.xml", "<settings>" + folders + Repeat("<a>", 1'000'000));
    vxtest::WriteFile(plain / L"VX9Settings.xml", "<settings>" + folders + "</settings>");
    std::string found;
    const auto read = [&](const fs::path& at) {
        return Task{[&found, at] { found = vx::ExplainDefaultTexturesDirIn(at.wstring()).folder; },
                    [&found] { Require(found == "D:/Tex/VStitcher", "the settings file named no folder"); }};
    };
    const Pair p = Alternate(1, 10, read(deep), read(plain));
    const size_t plainStack = StackUse([&] { found = vx::ExplainDefaultTexturesDirIn(plain.wstring()).folder; });
    const size_t stack = StackUse([&] { found = vx::ExplainDefaultTexturesDirIn(deep.wstring()).folder; });
    rows.push_back({"4f", "`ExplainDefaultTexturesDirIn`, a settings file nested 1,000,000 levels deep", p.figure, "",
                    "the same, a plain settings file", p.baseline,
                    BoundedVerdict(p.figure, 1e6, "1 s", stack, plainStack)});
    return rows;
}

// ---- 7: an arrival check through the live-link helper ----

// What one poll asks of the live link, and what the plug-in then does with the
// answer, against a stand-in renderer that shows the model: through the helper
// process, and, as the baseline, with the library loaded in this process.
std::vector<Row> BenchHelper() {
    Progress("7: arrival check through the live-link helper");
    vxtest::StandInScope standins(600'000);
    vxtest::TempDir dir{L"vxbench-helper"};
    const vxtest::StandInInstallation at = vxtest::InstallStandInRenderer(dir);
    const fs::path file = dir.Path() / L"Dress.fbx";
    vxtest::WriteFile(file, "Kaydara FBX Binary  ");
    const vxtest::StartedRenderer renderer = vxtest::StartRenderer(at.binName, file);
    Require(renderer.process.get() != nullptr, "cannot start the stand-in renderer");
    const auto [lowest, highest] = vx::kLiveLinkVersions;
    const vx::WireQuery query{lowest, highest, static_cast<int64_t>(renderer.pid)};

    bool helperHeld = false, ownHeld = false;
    const auto realWait = [](void*, void* const* objects, uint32_t count, int64_t deadlineMs) -> int {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        const DWORD waited =
            ::WaitForMultipleObjects(count, objects, FALSE, static_cast<DWORD>(std::max<int64_t>(deadlineMs - now, 0)));
        return waited < WAIT_OBJECT_0 + count ? static_cast<int>(waited - WAIT_OBJECT_0) : -1;
    };
    const Task throughHelper{
        [&] {
            const int64_t deadline =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() + 20'000;
            vx::HelperAnswer answer = vx::AskHelperForScene(query, vx::DeadlineWait{realWait, nullptr}, deadline);
            helperHeld = answer.outcome == vx::HelperOutcome::Answered && answer.reply &&
                         vx::ReplyHoldsModel(std::move(*answer.reply), kModel, 4);
        },
        [&] { Require(helperHeld, "the helper did not confirm the model"); }};
    const Task inProcess{[&] {
                             std::optional<std::string> reply;
                             {
                                 const vx::LiveLinkHold hold;
                                 reply = vx::AskForScene(query.low, query.high, query.pid);
                             }
                             ownHeld = reply && vx::ReplyHoldsModel(std::move(*reply), kModel, 4);
                         },
                         [&] { Require(ownHeld, "the library in this process did not confirm the model"); }};
    // Until the renderer shows the model, and the helper has started.
    for (int i = 0; i < 200 && !(helperHeld && ownHeld); ++i) {
        TimeOnce({throughHelper.body});
        TimeOnce({inProcess.body});
        if (!(helperHeld && ownHeld)) ::Sleep(50);
    }
    const Pair p = Alternate(20, 500, throughHelper, inProcess);
    const bool ok = p.figure.p50 <= p.baseline.p50 + 1000;
    vxtest::KillLiveLinkHelpers();
    ::TerminateProcess(renderer.process.get(), 0);
    // Both sides wrote into the stand-in's log, whose folder goes with it; the
    // benchmarks after this one open a log of their own.
    vx::CloseProcessLog();
    ClearRegistry();
    return {{"7a", "one poll's arrival check through the live-link helper, model shown", p.figure, "",
             "the same check with the library in this process", p.baseline,
             std::string(ok ? "**PASS**" : "**MISS**") + " (p50 ≤ baseline's + 1 ms)"}};
}

// ---- 5: one log line ----

std::vector<Row> BenchLog() {
    Progress("5: log line");
    ClearRegistry();
    const Renderer renderer;
    renderer.Register(HKEY_CURRENT_USER, 9);
    const fs::path logPath = renderer.resources / L"sceneapi.log";
    const fs::path directPath = renderer.dir.Path() / L"direct.log";
    const vx::UniqueFile direct(::_wfopen(directPath.c_str(), vx::LogOpenMode(0)));
    Require(static_cast<bool>(direct), "cannot open a file for the baseline");
    // The process's log stays open for the life of the process. Nothing logs
    // after this, so the bench closes it itself, or its folder could not go.
    const vx::UniqueFile log(vx::Output2FILE::File());
    Require(static_cast<bool>(log), "sceneapi.log did not open");

    const int poll = 7;
    const auto logLine = [&] { FILE_LOG(vx::logDEBUG4) << "model " << kModel << " poll " << poll; };
    const std::string line = vx::FormatLinePrefix(__FILE__, __LINE__, vx::NowTime(), vx::logDEBUG4) + "model " +
                             kModel + " poll " + std::to_string(poll) + "\n";
    const auto directLine = [&] {
        std::fprintf(direct.get(), "%s", line.c_str());
        std::fflush(direct.get());
    };

    const Pair single = Alternate(50, 5000, Task{logLine}, Task{directLine});
    constexpr int kThreads = 8, kPerThread = 250, kRounds = 10;
    std::vector<double> logged, written;
    for (int round = 0; round <= kRounds; ++round) {  // round 0 warms up
        auto l = Concurrently(kThreads, kPerThread, logLine);
        auto w = Concurrently(kThreads, kPerThread, directLine);
        if (round == 0) continue;
        logged.insert(logged.end(), l.begin(), l.end());
        written.insert(written.end(), w.begin(), w.end());
    }
    std::error_code ec;
    Require(fs::file_size(logPath, ec) >= fs::file_size(directPath, ec) && !ec, "the log lines were not written");
    return {{"5a", "one `FILE_LOG(logDEBUG4)` line to sceneapi.log, 1 thread", single.figure, "",
             "`fprintf` + `fflush` of the same line to a file, 1 thread", single.baseline, ""},
            {"5b", "the same, 8 threads at once (per line)", Summarise(std::move(logged)), "",
             "the same, 8 threads at once (per line)", Summarise(std::move(written)), ""}};
}

int Run() {
    const auto start = Clock::now();
    const fs::path bin = vxtest::BinDir();
    std::vector<Row> rows;
    {
        const vxtest::RegistryScope registry;  // SOFTWARE\Orvane cleared now and at the end, in both hives
        for (auto part : {BenchInit(bin), BenchRender(bin), BenchLookup(), BenchArrival(), BenchHelper()})
            rows.insert(rows.end(), part.begin(), part.end());
        const auto status = BenchPageRequests(bin);
        // Last: it closes the process's log.
        const auto log = BenchLog();
        rows.insert(rows.end(), log.begin(), log.end());
        rows.insert(rows.end(), status.begin(), status.end());
    }
    const auto row = [&](const std::string& id) -> const Row& {
        return *std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
    };

    PrintTable(rows);
    std::printf("\n");
    // What every host loads: the module as it ships.
    std::error_code sizeError;
    const auto shipped = fs::file_size(bin.parent_path() / L"ship" / L"stage" / L"VantrixPlugin.dll", sizeError);
    Require(!sizeError, "the shipped VantrixPlugin.dll was not found");
    constexpr std::uintmax_t kShippedLimit = 1u << 20;
    std::printf("- 1: the shipped `VantrixPlugin.dll` is %ju bytes (%.2f MiB): %s (≤ 1 MiB)\n", shipped,
                static_cast<double>(shipped) / (1u << 20), shipped <= kShippedLimit ? "**PASS**" : "**MISS**");
    std::printf("- 2: the plug-in's own part of the host thread's time, p50 of 2a less p50 of 2b: %s\n",
                Duration(row("2a").f.p50 - row("2b").f.p50).c_str());
    PrintGrowth("3, lookup", "key", row("3b"), 8, row("3a"), 32);
    PrintGrowth("4, arrival check", "model", row("4a"), 1000, row("4b"), 10000);
    PrintGrowth("4, arrival check", "model", row("4b"), 10000, row("4c"), 100000);
    std::printf("\nMeasured on %s in %.0f s.", Machine().c_str(),
                std::chrono::duration<double>(Clock::now() - start).count());
    if (g_stragglers) std::printf(" %d samples had a started thread still running a while later.", g_stragglers);
    std::printf("\n");
    return 0;
}

}  // namespace

int main() {
    // No CR before each LF: the table is for a Markdown file.
    _setmode(_fileno(stdout), _O_BINARY);
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrix_bench: %s\n", e.what());
        return 1;
    }
}
