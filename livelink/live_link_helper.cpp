#include "livelink/live_link_helper.h"

#include "base/guard.h"
#include "base/path_append.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "livelink/live_link_helper_names.h"
#include "livelink/live_link_lock.h"
#include "livelink/live_link_pipe.h"
#include "log/log.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

namespace vx {
namespace {

// How long an ended helper gets to be gone, and one that broke its protocol to
// tell how it ended, before the next check starts another.
constexpr DWORD kEndWaitMs = 2000;
// How long a frame the helper has begun to send may take to come whole: our
// own code writes it at once, so one that takes longer was never ours.
constexpr uint32_t kFrameWholeWithinMs = 5000;
// Room in its output pipe for most replies at once.
constexpr DWORD kOutputPipeBytes = 1u << 20;

struct RunningHelper {
    UniqueHandleKernel process;     // full rights: ended when it fails to answer
    UniqueHandleKernel toHelper;    // our end of its input
    UniqueHandleKernel fromHelper;  // our end of its output
    UniqueHandleKernel frames;      // counts the frames it has begun to send
    uint32_t pid = 0;
    std::optional<FrameReader> output;  // reads fromHelper
};

struct HelperSlot {
    std::optional<RunningHelper> running;
    // Every helper runs in it, and it ends them when it is closed: at the
    // unload of the plug-in, or with the host's process however that ends.
    UniqueHandleKernel job;
};

// Its handles close at unload, and the helper with them.
HelperSlot TheHelperSlot VX_GUARDED_BY(LiveLinkLock());

// What the Status view reads, apart from the lock, which a check may hold for seconds.
Mutex TheStatusMutex;
UniqueHandleKernel TheStatusProcess VX_GUARDED_BY(TheStatusMutex);  // SYNCHRONIZE only
uint32_t TheStatusPid VX_GUARDED_BY(TheStatusMutex) = 0;
std::optional<uint32_t> TheLastExit VX_GUARDED_BY(TheStatusMutex);

std::string ExitCodeText(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

void PublishRunning(const RunningHelper& helper) {
    HANDLE watch = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), helper.process.get(), ::GetCurrentProcess(), &watch, SYNCHRONIZE, FALSE,
                      0);
    MutexLock lock(TheStatusMutex);
    TheStatusProcess.reset(watch);
    TheStatusPid = helper.pid;
}

void PublishEnded(std::optional<uint32_t> exitCode) {
    MutexLock lock(TheStatusMutex);
    TheStatusProcess.reset();
    TheStatusPid = 0;
    if (exitCode) TheLastExit = exitCode;
}

bool HasEnded(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

std::optional<uint32_t> ExitCodeOnceEnded(HANDLE process, DWORD waitMs) {
    if (::WaitForSingleObject(process, waitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) return std::nullopt;
    return code;
}

// The helper is ended by us: it will not answer, or it broke its protocol.
void EndHelper(HelperSlot& slot) {
    if (!slot.running) return;
    ::TerminateProcess(slot.running->process.get(), ERROR_TIMEOUT);
    ::WaitForSingleObject(slot.running->process.get(), kEndWaitMs);
    slot.running.reset();
    PublishEnded(std::nullopt);
}

// It ended by itself: gone, with the code it ended with.
HelperAnswer Failed(HelperSlot& slot, const char* when) {
    const uint32_t pid = slot.running->pid;
    const std::optional<uint32_t> code = ExitCodeOnceEnded(slot.running->process.get(), kEndWaitMs);
    if (!code) {
        FILE_LOG(logWARNING) << "the live-link helper " << pid << " broke off " << when << ": ended";
        EndHelper(slot);
        return {HelperOutcome::Failed, std::nullopt, std::nullopt};
    }
    FILE_LOG(logWARNING) << "the live-link helper " << pid << " ended " << when << " with exit code "
                         << ExitCodeText(*code);
    slot.running.reset();
    PublishEnded(code);
    return {HelperOutcome::Failed, std::nullopt, code};
}

// The job object, made once: a helper outlives neither the plug-in nor the host.
HANDLE HelperJob(HelperSlot& slot) {
    if (!slot.job) {
        UniqueHandleKernel job(::CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        if (job && ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
            slot.job = std::move(job);
    }
    return slot.job.get();
}

// An inheritable copy of `handle` for the one process about to be started.
UniqueHandleKernel InheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return {};
    return UniqueHandleKernel(copy);
}

struct AttributeList {
    std::vector<unsigned char> bytes;
    LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(bytes.data()); }
    ~AttributeList() {
        if (!bytes.empty()) ::DeleteProcThreadAttributeList(get());
    }
};

std::optional<RunningHelper> StartHelper(HelperSlot& slot) {
    const std::wstring path = LiveLinkHelperPath();
    const auto refused = [&](const char* step) -> std::optional<RunningHelper> {
        const DWORD error = ::GetLastError();
        FILE_LOG(logWARNING) << "could not start the live-link helper " << WideToUtf8(path) << ": " << step
                             << " failed with error " << error;
        return std::nullopt;
    };
    if (path.empty()) return refused("finding the plug-in's folder");

    // Not inheritable as made: only the copies for the helper are, for the
    // moment of its start, and only they are named in its handle list.
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!::CreatePipe(&inRead, &inWrite, nullptr, 0)) return refused("CreatePipe");
    UniqueHandleKernel helperInput(inRead), toHelper(inWrite);
    if (!::CreatePipe(&outRead, &outWrite, nullptr, kOutputPipeBytes)) return refused("CreatePipe");
    UniqueHandleKernel fromHelper(outRead), helperOutput(outWrite);
    UniqueHandleKernel childInput = InheritableCopy(helperInput.get());
    UniqueHandleKernel childOutput = InheritableCopy(helperOutput.get());
    if (!childInput || !childOutput) return refused("DuplicateHandle");
    UniqueHandleKernel frames(::CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr));
    if (!frames) return refused("CreateSemaphore");

    HANDLE inherited[] = {childInput.get(), childOutput.get()};
    AttributeList attributes;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.bytes.resize(size);
    if (!::InitializeProcThreadAttributeList(attributes.get(), 1, 0, &size)) {
        attributes.bytes.clear();
        return refused("InitializeProcThreadAttributeList");
    }
    if (!::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     sizeof inherited, nullptr, nullptr))
        return refused("UpdateProcThreadAttribute");

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // No standard handles: a library that prints finds nowhere to print, and
    // nothing of the host's is passed on by them.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = attributes.get();
    std::wstring commandLine = L"\"" + path + L"\" " + kLiveLinkHelperPipesSwitch + L" " +
                               std::to_wstring(reinterpret_cast<uintptr_t>(childInput.get())) + L" " +
                               std::to_wstring(reinterpret_cast<uintptr_t>(childOutput.get()));
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    UniqueProcessInformation process;
    if (!::CreateProcessW(
            path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
            CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
            folder.c_str(), &startup.StartupInfo, process.put()))
        return refused("CreateProcess");
    const PROCESS_INFORMATION started = process.release();
    RunningHelper helper;
    helper.pid = started.dwProcessId;
    helper.process.reset(started.hProcess);
    const UniqueHandleKernel thread(started.hThread);
    // The helper's ends are its own now: with ours closed, it sees the pipe
    // break when this process goes, and this process when it goes.
    childInput.reset();
    childOutput.reset();
    helperInput.reset();
    helperOutput.reset();

    const HANDLE job = HelperJob(slot);
    if (!job || !::AssignProcessToJobObject(job, helper.process.get())) {
        FILE_LOG(logWARNING) << "the live-link helper " << helper.pid << " runs outside a job: error "
                             << ::GetLastError();
    }
    HANDLE remoteFrames = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), frames.get(), helper.process.get(), &remoteFrames,
                           SEMAPHORE_MODIFY_STATE, FALSE, 0)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(helper.process.get(), ERROR_TIMEOUT);
        ::SetLastError(error);
        return refused("DuplicateHandle into the helper");
    }
    helper.toHelper = std::move(toHelper);
    helper.fromHelper = std::move(fromHelper);
    helper.output.emplace(helper.fromHelper.get(), kFrameWholeWithinMs);
    helper.frames = std::move(frames);
    ::ResumeThread(thread.get());
    if (!WriteWhole(helper.toHelper.get(), EncodeHello(reinterpret_cast<uintptr_t>(remoteFrames)))) {
        ::TerminateProcess(helper.process.get(), ERROR_TIMEOUT);
        return refused("greeting it");
    }
    FILE_LOG(logDEBUG4) << "started the live-link helper " << helper.pid;
    PublishRunning(helper);
    return helper;
}

HelperAnswer AskLocked(const WireQuery& query, const DeadlineWait& wait, int64_t deadlineMs)
    VX_REQUIRES(LiveLinkLock()) {
    HelperSlot& slot = TheHelperSlot;
    // One that ended between checks (or was ended from outside) is replaced without a word.
    if (slot.running && HasEnded(slot.running->process.get())) {
        slot.running.reset();
        PublishEnded(std::nullopt);
    }
    if (!slot.running) slot.running = StartHelper(slot);
    if (!slot.running) return {HelperOutcome::Failed, std::nullopt, std::nullopt};
    RunningHelper& helper = *slot.running;

    if (!WriteWhole(helper.toHelper.get(), EncodeQuery(query))) return Failed(slot, "before a check");
    for (;;) {
        void* const objects[] = {helper.frames.get(), helper.process.get()};
        const int signalled = wait.waitAny(wait.context, objects, 2, deadlineMs);
        if (signalled == 1) return Failed(slot, "during a check");
        if (signalled != 0) {
            FILE_LOG(logWARNING) << "the live-link helper " << helper.pid
                                 << " did not answer by its poll's deadline: ended";
            EndHelper(slot);
            return {HelperOutcome::Unanswered, std::nullopt, std::nullopt};
        }
        // A frame has begun: the helper's own code writes it whole.
        std::optional<WireFrame> frame = helper.output->Next(kMaxHelperFrameBytes);
        if (!frame) return Failed(slot, "in the middle of a frame");
        if (frame->kind == WireKind::LogLine) {
            Output2FILE::Write(frame->body);
            continue;
        }
        std::optional<std::optional<std::string>> answer;
        if (frame->kind == WireKind::Answer) answer = DecodeAnswer(std::move(frame->body));
        if (!answer) {
            FILE_LOG(logWARNING) << "the live-link helper " << helper.pid << " sent what it may not: ended";
            EndHelper(slot);
            return {HelperOutcome::Failed, std::nullopt, std::nullopt};
        }
        return {HelperOutcome::Answered, std::move(*answer), std::nullopt};
    }
}

}  // namespace

HelperAnswer AskHelperForScene(const WireQuery& query, const DeadlineWait& wait, int64_t deadlineMs) noexcept {
    if (!LiveLinkLock().TryLockBy([&](HANDLE free) {
            void* const objects[] = {free};
            return wait.waitAny(wait.context, objects, 1, deadlineMs) == 0;
        }))
        return {HelperOutcome::Unanswered, std::nullopt, std::nullopt};
    HelperAnswer answer = Guarded(HelperAnswer{}, [&] {
        LiveLinkLock().AssertHeld();  // it runs inside this call, which holds the lock
        return AskLocked(query, wait, deadlineMs);
    });
    LiveLinkLock().Unlock();
    return answer;
}

LiveLinkHelperStatus LiveLinkHelperNow() noexcept {
    return Guarded(LiveLinkHelperStatus{}, [] {
        LiveLinkHelperStatus status;
        MutexLock lock(TheStatusMutex);
        if (TheStatusProcess && !HasEnded(TheStatusProcess.get())) status.runningPid = TheStatusPid;
        status.lastExit = TheLastExit;
        return status;
    });
}

std::wstring LiveLinkHelperPath() {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&LiveLinkHelperPath)), &self))
        return {};
    // Long paths too: the buffer grows until the whole name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
    const size_t slash = name.rfind(L'\\');
    if (slash == std::wstring::npos) return {};
    return JoinPath(name.substr(0, slash), kLiveLinkHelperFileName);
}

}  // namespace vx
