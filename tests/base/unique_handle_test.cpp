// The owners of handles, records and COM pointers: which values mean none,
// and that whatever is owned is closed once, by its last owner.
#include "base/unique_handle.h"
#include "base/com_ref.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool IsOpen(HANDLE h) {
    DWORD flags = 0;
    return ::GetHandleInformation(h, &flags) != FALSE;
}

HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

std::vector<HANDLE> Closed;
BOOL WINAPI RecordClose(HANDLE h) {
    Closed.push_back(h);
    return TRUE;
}
// The kernel handles' parameters with a close that only records.
using RecordedHandle = vx::UniqueAnyT<HANDLE, &RecordClose, 0, -1>;
using RecordedFileHandle = vx::UniqueAnyT<HANDLE, &RecordClose, -1, 0>;

template <typename Owner>
void ExpectNoHandleIn(const char* kind) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(Owner());
    EXPECT_FALSE(Owner(nullptr));
    EXPECT_FALSE(Owner(INVALID_HANDLE_VALUE));
    Owner owner(INVALID_HANDLE_VALUE);
    owner.reset(nullptr);
    *owner.put() = INVALID_HANDLE_VALUE;
}

// CreateFileW fails with INVALID_HANDLE_VALUE and CreateThread with null: an
// owner of either must take neither for a handle, nor close it.
TEST(UniqueHandle, NeitherNullNorInvalidHandleValueIsAHandle) {
    Closed.clear();
    ExpectNoHandleIn<vx::UniqueHandleKernel>("kernel handle");
    ExpectNoHandleIn<vx::UniqueFileHandle>("file handle");
    ExpectNoHandleIn<RecordedHandle>("recorded kernel handle");
    ExpectNoHandleIn<RecordedFileHandle>("recorded file handle");
    EXPECT_TRUE(Closed.empty()) << Closed.size() << " closed";
}

TEST(UniqueHandle, TheLastOwnerClosesOnce) {
    const HANDLE first = NewEvent(), second = NewEvent();
    ASSERT_TRUE(first && second);
    {
        vx::UniqueHandleKernel a(first);
        vx::UniqueHandleKernel b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(a.get(), nullptr);
        EXPECT_EQ(b.get(), first);
        vx::UniqueHandleKernel c(second);
        c = std::move(b);  // closes what c held
        EXPECT_FALSE(IsOpen(second));
        EXPECT_TRUE(IsOpen(first));
        EXPECT_EQ(c.get(), first);
        c.reset();
        EXPECT_FALSE(IsOpen(first));
        EXPECT_FALSE(c);
    }

    const HANDLE held = NewEvent();
    vx::UniqueFileHandle file(held);
    HANDLE* slot = file.put();  // closes what was held for the call that fills the slot
    EXPECT_FALSE(IsOpen(held));
    EXPECT_EQ(*slot, INVALID_HANDLE_VALUE);
    *slot = NewEvent();
    const HANDLE filled = file.get();
    EXPECT_TRUE(file);
    EXPECT_EQ(file.release(), filled);
    EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(IsOpen(filled)) << "released, not closed";
    ::CloseHandle(filled);
}

TEST(UniqueProcessInformation, ClosesBothHandlesOnceAndKeepsTheIds) {
    vx::UniqueProcessInformation moved;
    HANDLE process = nullptr, thread = nullptr;
    {
        vx::UniqueProcessInformation info;
        *info.put() = PROCESS_INFORMATION{NewEvent(), NewEvent(), 41, 42};
        process = info->hProcess;
        thread = info->hThread;
        moved = std::move(info);
        EXPECT_EQ(info->hProcess, nullptr);
        EXPECT_EQ(info->hThread, nullptr);
    }
    EXPECT_TRUE(IsOpen(process) && IsOpen(thread)) << "the moved-from owner closed them";
    vx::UniqueProcessInformation last(std::move(moved));
    EXPECT_EQ(moved->hProcess, nullptr);
    EXPECT_EQ(moved->hThread, nullptr);
    EXPECT_EQ(last->dwProcessId, 41u);
    EXPECT_EQ(last->dwThreadId, 42u);
    last.put();  // closes what was held for the call that fills the record
    EXPECT_FALSE(IsOpen(process));
    EXPECT_FALSE(IsOpen(thread));
    EXPECT_EQ(last->dwProcessId, 0u);
}

// An object that counts its references.
class Counted : public IUnknown {
public:
    int references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
};

TEST(ComRef, ReleasesEachReferenceOnceByItsLastOwner) {
    Counted first, second, third;
    {
        vx::ComRef<Counted> a(&first);
        vx::ComRef<Counted> b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(first.references, 1) << "a move is no release";
        Counted** slot = b.put();  // releases what was held for the call that fills the slot
        EXPECT_EQ(first.references, 0);
        EXPECT_EQ(*slot, nullptr);
        *slot = &second;
        EXPECT_EQ(b.get(), &second);
        void** untyped = b.put_void();
        EXPECT_EQ(second.references, 0);
        *untyped = &third;
        EXPECT_EQ(b.get(), &third);
        EXPECT_EQ(b.release(), &third);
        EXPECT_EQ(third.references, 1) << "released by the owner, not the object";
        b.reset(&third);
    }
    EXPECT_EQ(first.references, 0);
    EXPECT_EQ(second.references, 0);
    EXPECT_EQ(third.references, 0);
}

}  // namespace
