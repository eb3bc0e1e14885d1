#include "standins/host/host_simulator.h"

#include "standins/host/standin_control.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {

std::atomic<const HostSimulator*> owner{nullptr};

}  // namespace

HostSimulator::HostSimulator() {
    // On failure the exchange writes the current owner into its first argument, so that must be a
    // local variable.
    const HostSimulator* none = nullptr;
    if (!owner.compare_exchange_strong(none, this)) {
        std::fprintf(stderr,
                     "HostSimulator: a second simulator was made while another one lives; the stand-in host is "
                     "process-wide, so there is one simulator at a time (use Reset() to start afresh)\n");
        std::fflush(stderr);
        std::abort();
    }
    StandInReset();
}

HostSimulator::~HostSimulator() {
    Unload();
    StandInReset();
    owner.store(nullptr);
}

void HostSimulator::Reset() {
    Unload();
    StandInReset();
}

bool HostSimulator::Load(const std::wstring& pluginPath) {
    // Runs before the new load, so a failed load leaves nothing loaded.
    Unload();
    module_.reset(::LoadLibraryW(pluginPath.c_str()));
    return static_cast<bool>(module_);
}

std::optional<int32_t> HostSimulator::Init() {
    if (!module_) return std::nullopt;
    using InitFn = int32_t (*)();
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), "BwApiPluginInit")));
    if (!init) return std::nullopt;
    return init();
}

void HostSimulator::Unload() {
    if (!module_) return;
    StandInForgetPlugin();
    module_.reset();
}

std::optional<int32_t> HostSimulator::SelectMenu(int32_t id, BwApiGarment garment) {
    int32_t result = 0;
    if (!StandInInvokeMenu(id, garment, &result)) return std::nullopt;
    return result;
}

int HostSimulator::DeliverDeferred(int timeoutMs) { return StandInDeliverDeferred(timeoutMs); }

int HostSimulator::DeferredQueued() const { return StandInDeferredQueued(); }

// `done` is tested before the deadline, so a condition already true succeeds even with a zero
// timeout. Waiting goes in slices of up to 25 ms: with nothing queued and a 60 ms timeout, tests
// fall near 0, 25, 50 and 75 ms, and the last returns false.
bool HostSimulator::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        DeliverDeferred(25);
    }
    return true;
}

std::optional<int32_t> HostSimulator::RaiseHtmlEvent(BwApiWindow window, int32_t kind, const std::string& data) {
    int32_t result = 0;
    if (StandInRaiseHtmlEvent(window, kind, data.c_str(), &result) == 0) return std::nullopt;
    return result;
}

std::optional<int32_t> HostSimulator::RaiseHtmlEventWithoutData(BwApiWindow window, int32_t kind) {
    int32_t result = 0;
    if (StandInRaiseHtmlEvent(window, kind, nullptr, &result) == 0) return std::nullopt;
    return result;
}

bool HostSimulator::WindowOpen(BwApiWindow window) const { return StandInWindowOpen(window) != 0; }

void HostSimulator::SetHostText(const std::string& text) { StandInSetHostText(text.c_str()); }
void HostSimulator::SetGarmentName(const std::string& name) { StandInSetGarmentName(name.c_str()); }
void HostSimulator::SetExportResult(int32_t result) { StandInSetExportResult(result); }
void HostSimulator::QueueMessageBoxAnswer(int32_t answer) { StandInQueueMessageBoxAnswer(answer); }
void HostSimulator::SetWindowId(int32_t id, bool written) { StandInSetWindowId(id, written ? 1 : 0); }
void HostSimulator::SetUnloadKeepsPointers(bool keep) { StandInSetUnloadKeepsPointers(keep ? 1 : 0); }
void HostSimulator::HoldRequests(bool hold) { StandInHoldRequests(hold ? 1 : 0); }
int HostSimulator::RequestsHeld() const { return StandInRequestsHeld(); }

std::vector<HostCall> HostSimulator::JournalFrom(size_t from) const {
    std::vector<HostCall> calls;
    const int32_t n = StandInJournalCount();
    // With `from` 5 and 8 entries this copies 5, 6 and 7; a `from` at or past the count gives an
    // empty list.
    for (int32_t i = static_cast<int32_t>(from); i < n; ++i) {
        StandInCall c{};
        if (!StandInJournalAt(i, &c)) break;
        // Name and arguments become owned strings, since the library's entries are valid only
        // until the next reset.
        HostCall call{c.function, {}, c.threadId, c.onMainThread != 0};
        for (int32_t a = 0; a < c.argc; ++a) call.args.emplace_back(c.argv[a]);
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<HostCall> HostSimulator::Journal() const { return JournalFrom(0); }

std::vector<HostCall> HostSimulator::Calls(std::string_view function) const {
    std::vector<HostCall> matching;
    for (auto& c : Journal())
        if (c.function == function) matching.push_back(std::move(c));
    return matching;
}

size_t HostSimulator::JournalSize() const { return static_cast<size_t>(StandInJournalCount()); }

int HostSimulator::Violations() const { return StandInViolationCount(); }

}  // namespace standin
