// The demo: a stand-in VStitcher loads the plug-in, and "Render to Vantrix" runs
// against a stand-in Vantrix installed in this Wine prefix. It narrates what
// happens on both sides and ends with the outcome, all of it on standard
// output: scripts/demo keeps standard error, where Wine writes, in a log.
//
//   vantrix_demo [--no-renderer | --never-arrives] [--garment NAME]
#include "base/text.h"
#include "base/unique_handle.h"
#include "base/utf8_path.h"
#include "hostapi/plugin_descriptor.h"
#include "standins/host/host_simulator.h"

#include <tlhelp32.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs one scenario from start to finish on a single thread, and infers the outcome from what it
// can observe outside the plug-in. wmain clears what earlier runs left, writes the files, registry
// values and environment variables the scenario needs, and only then loads the plug-in,
// initialises it and selects its menu entry. After that it loops, letting the host deliver
// deferred work while it watches three sources: the host's journal of calls, the trace file read
// by TraceReader, and whether the exported file still exists. The removal of that file and the
// notices shown decide the closing message.
enum class Scenario { Success, NoRenderer, NeverArrives };

using Clock = std::chrono::steady_clock;
// Zero point for the times Seconds() gives. wmain sets it after set-up, so nothing may print a
// time before then.
Clock::time_point g_start;

double Seconds() { return std::chrono::duration<double>(Clock::now() - g_start).count(); }

void Say(const char* format, const std::string& text = {}) {
    std::printf(format, text.c_str());
    std::fflush(stdout);
}

std::string Utf8(const fs::path& p) { return vx::PathToUtf8(p); }

// Gives an empty string for a variable that is unset, empty or too long. On success the API
// returns the length without the terminator, so at most 1023 characters fit; for a longer value it
// returns the size needed, which is at least 1024 and fails the test.
std::wstring Env(const wchar_t* name) {
    wchar_t buf[1024];
    const DWORD n = ::GetEnvironmentVariableW(name, buf, static_cast<DWORD>(std::size(buf)));
    return n && n < std::size(buf) ? std::wstring(buf, n) : std::wstring();
}

// REG_SZ data is sized in bytes and includes the terminator: "bin" is stored as (3 + 1) * 2 = 8
// bytes.
void SetValue(HKEY key, const wchar_t* name, const std::wstring& value) {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// bin and resources lie under root, while textures is a separate tree in the public documents
// folder.
struct Installation {
    fs::path root, bin, resources, textures;
};

// Lays out the stand-in renderer as its installer would and registers it.
bool InstallRenderer(const Installation& at, const fs::path& standins) {
    // Each filesystem call resets ec, so it is tested straight after each copy. A bin folder that
    // could not be created shows up there as a failed copy.
    std::error_code ec;
    fs::create_directories(at.bin, ec);
    fs::create_directories(at.resources, ec);
    fs::create_directories(at.textures / L"VStitcher", ec);
    // The copy takes the name that BinName registers below. Overwriting lets the demo run again
    // over an earlier installation.
    fs::copy_file(standins / L"VantrixRenderer.exe", at.bin / L"Vantrix.exe", fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::copy_file(standins / L"orvvantrixlive6_64.so", at.bin / L"orvvantrixlive6_64.so",
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // The temporary stream closes at the end of this statement, so the settings file is written
    // out before the registry points to its folder.
    std::ofstream(at.resources / L"VX9Settings.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vantrix>\n  <folders>\n    <textures_default>"
        << Utf8(at.textures) << "</textures_default>\n  </folders>\n</vantrix>\n";

    // Registration comes last, so a failed copy leaves no key pointing to an incomplete
    // installation.
    vx::UniqueHKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane\\Vantrix 9", 0, nullptr, 0, KEY_WRITE, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    SetValue(key.get(), L"BinName", (at.bin / L"Vantrix.exe").wstring());
    SetValue(key.get(), L"BinFolder", at.bin.wstring());
    SetValue(key.get(), L"ResourceFolder", at.resources.wstring());
    return true;
}

// Trace lines that the stand-in renderer and live-link library append to a file.
class TraceReader {
public:
    explicit TraceReader(fs::path file) : file_(std::move(file)) {}
    // Opens the file anew on each call and resumes at offset_, so other processes can go on
    // appending between calls. If the file does not exist yet, the first getline fails and nothing
    // is printed.
    void PrintNew() {
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string line;
        while (std::getline(in, line)) {
            // getline reaches end of file only when the last line has no newline. Leaving offset_
            // alone makes the next call read that line again in full: with "ab\ncd", "ab" is
            // printed, offset_ becomes 3 and "cd" waits.
            if (in.eof()) break;  // a line still being written
            // Counted before the carriage return is dropped, because offset_ is a position in the
            // raw file: "ab\r\n" reads as 3 characters plus the newline, 4 bytes. Binary mode
            // keeps that count exact.
            offset_ += line.size() + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::printf("   %6.2f s  %s\n", Seconds(), line.c_str());
        }
        std::fflush(stdout);
    }

private:
    fs::path file_;
    size_t offset_ = 0;
};

// The live-link helper this process started, once it runs: its process id, or 0.
DWORD LiveLinkHelperPid() {
    const vx::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        if (::lstrcmpiW(entry.szExeFile, L"VantrixLiveLink.exe") == 0 &&
            entry.th32ParentProcessID == ::GetCurrentProcessId())
            return entry.th32ProcessID;
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Scenario scenario = Scenario::Success;
    std::string garment = "Summer Dress";
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--no-renderer")
            scenario = Scenario::NoRenderer;
        else if (a == L"--never-arrives")
            scenario = Scenario::NeverArrives;
        else if (a == L"--garment" && i + 1 < argc)
            garment = vx::WideToUtf8(argv[++i]);
        else {
            std::printf("usage: vantrix_demo [--no-renderer | --never-arrives] [--garment NAME]\n");
            return 2;
        }
    }

    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path bin = fs::path(self).parent_path();
    const fs::path programFiles =
        Env(L"ProgramFiles").empty() ? fs::path(L"C:\\Program Files") : fs::path(Env(L"ProgramFiles"));
    const fs::path publicDocs = fs::path(Env(L"PUBLIC").empty() ? L"C:\\users\\Public" : Env(L"PUBLIC")) / L"Documents";
    Installation install{programFiles / L"Orvane" / L"Vantrix 9", {}, {}, publicDocs / L"Vantrix" / L"Textures"};
    install.bin = install.root / L"bin";
    install.resources = install.root / L"resources";
    // The stand-ins' scenes and trace start afresh each run: a renderer ended
    // with the last run's prefix may have left its scene behind.
    const fs::path work = fs::temp_directory_path() / L"vantrix-demo";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / L"scenes", ec);
    const fs::path trace = work / L"trace.txt";

    std::printf("Vantrix plug-in demo: \"Render to Vantrix\" in a stand-in VStitcher\n\n");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane");
    if (scenario == Scenario::NoRenderer) {
        // The designer chose a textures folder in Settings; without Vantrix there is no default one.
        const fs::path chosen = install.textures / L"VStitcher";
        fs::create_directories(chosen, ec);
        vx::UniqueHKey key;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher", 0, nullptr, 0,
                              KEY_WRITE, nullptr, key.put(), nullptr) == ERROR_SUCCESS)
            SetValue(key.get(), L"TexturesDir", chosen.wstring());
        std::printf("Set-up: no Vantrix is installed on this (Wine) machine.\n");
        std::printf("        the designer's textures folder is %s\n\n", Utf8(chosen).c_str());
    } else {
        if (!InstallRenderer(install, bin)) {
            std::printf("Set-up failed: could not install the stand-in renderer under %s\n",
                        Utf8(install.root).c_str());
            return 1;
        }
        std::printf("Set-up: a stand-in Vantrix 9 is installed in %s\n", Utf8(install.root).c_str());
        std::printf("        registry HKCU\\SOFTWARE\\Orvane\\Vantrix 9: BinName, BinFolder, ResourceFolder\n");
        std::printf("        its VX9Settings.xml names the textures folder %s\n", Utf8(install.textures).c_str());
        if (scenario == Scenario::NeverArrives)
            std::printf("        this time the renderer will never show the model\n");
        std::printf("\n");
    }
    ::SetEnvironmentVariableW(L"VXSTANDIN_TRACE", trace.c_str());
    ::SetEnvironmentVariableW(L"VXSTANDIN_DIR", (work / L"scenes").c_str());
    ::SetEnvironmentVariableW(L"VXSTANDIN_RENDERER", scenario == Scenario::NeverArrives ? L"never" : L"instant");

    g_start = Clock::now();
    standin::HostSimulator host;
    host.SetGarmentName(garment);
    std::printf("1. VStitcher loads the plug-in\n");
    const fs::path plugin = bin / L"VantrixPlugin.dll";
    if (!host.Load(plugin.wstring())) {
        std::printf("   the plug-in did not load from %s: build it first (scripts/demo builds it)\n",
                    Utf8(plugin).c_str());
        return 1;
    }
    if (const auto init = host.Init(); init != 1) {
        if (init)
            std::printf("   the plug-in loaded but refused this host: BwApiPluginInit returned %d\n",
                        static_cast<int>(*init));
        else
            std::printf("   the plug-in loaded but exports no BwApiPluginInit\n");
        return 1;
    }
    for (const auto& c : host.Calls("BwApiIdentifierSet")) std::printf("   identifier   %s\n", c.args[0].c_str());
    for (const auto& c : host.Calls("BwApiPluginNameSet")) std::printf("   name         \"%s\"\n", c.args[0].c_str());
    for (const auto& c : host.Calls("BwApiMenuFunctionAdd"))
        std::printf("   menu entry   \"%s\" (id %s)\n", c.args[0].c_str(), c.args[2].c_str());

    std::printf("\n2. The designer chooses \"Render to Vantrix\" for the garment \"%s\"\n", garment.c_str());
    const size_t mark = host.JournalSize();
    const auto before = Clock::now();
    const auto result = host.SelectMenu(vx::kRenderMenuId);
    const double hostMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    std::string exported;
    for (const auto& c : host.JournalFrom(mark)) {
        if (c.function == "BwApiRenderExport3DObject") {
            std::printf("   the plug-in asks the host to export the garment:\n     %s\n", c.args[1].c_str());
            const size_t at = c.args[1].find("\"path\":\"");
            if (at != std::string::npos) {
                const size_t from = at + 8;
                exported = c.args[1].substr(from, c.args[1].find('"', from) - from);
            }
        } else if (c.function == "BwApiWndMessageBox") {
            std::printf("   the host shows: \"%s\"\n", c.args[0].c_str());
        }
    }
    const fs::path file = vx::Utf8Path(exported);
    if (!exported.empty() && fs::exists(file, ec))
        std::printf("   the host wrote %s (%ju bytes)\n", exported.c_str(),
                    static_cast<uintmax_t>(fs::file_size(file, ec)));
    std::printf("   the command returned %d after %.1f ms; the host's thread is free again\n", result.value_or(-999),
                hostMs);

    std::printf("\n3. Meanwhile the plug-in's worker hands the file to Vantrix:\n");
    TraceReader reader(trace);
    std::vector<std::string> notices;
    bool removed = false;
    DWORD helper = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(35);
    while (Clock::now() < deadline) {
        const size_t seen = host.JournalSize();
        host.DeliverDeferred(100);
        if (!helper && (helper = LiveLinkHelperPid()) != 0)
            std::printf(
                "   %6.2f s  the plug-in started its live-link helper, VantrixLiveLink.exe (process %lu):\n"
                "             Vantrix's live-link library is loaded there, never in VStitcher\n",
                Seconds(), static_cast<unsigned long>(helper));
        reader.PrintNew();
        if (!removed && !exported.empty() && !fs::exists(file, ec)) {
            removed = true;
            std::printf("   %6.2f s  the exported file is gone: the worker removed it\n", Seconds());
        }
        for (const auto& c : host.JournalFrom(seen))
            if (c.function == "BwApiWndMessageBox") {
                notices.push_back(c.args[0]);
                std::printf("   %6.2f s  the host shows a notice: \"%s\"\n", Seconds(), c.args[0].c_str());
            }
        if (removed && (!notices.empty() || scenario == Scenario::Success)) break;
    }
    reader.PrintNew();

    std::printf("\nOutcome: ");
    if (removed && notices.empty())
        std::printf("success. \"%s\" arrived in Vantrix, the exported file was removed and nothing was shown.\n",
                    garment.c_str());
    else if (!notices.empty())
        std::printf("the render failed and the designer was told so: \"%s\"%s\n", notices.front().c_str(),
                    removed ? "; the exported file was removed." : ".");
    else
        std::printf("unfinished: no result within the time the demo waits.\n");
    if (host.Violations())
        std::printf("(the plug-in called the host off its main thread %d time(s))\n", host.Violations());
    return 0;
}
