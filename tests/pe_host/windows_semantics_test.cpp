// What the PE host's Windows stand-ins promise, asserted alike of Windows itself (windows-x64,
// under Wine's KERNEL32) and of the stand-ins (linux-x86, under qemu-i386).
#include "pe_host/windows_api.h"
// After <windows.h>, which defines a macro `near` that would break the region's member.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/library_argument.h"
#include "support/mapped_region.h"
#include "support/scratch_folder.h"

namespace {

// Every size and offset in these tests is counted in 4096-byte pages, the unit VirtualProtect and
// VirtualQuery work in on both platforms; for example, PageOf(region, 2) is region.bytes() + 8192.
constexpr std::size_t Page = 0x1000;

// The main thread enters before any test runs; threads a test starts enter themselves.
const bool mainThreadEntered = (EnterWindowsThread(), true);

// Gives the start of page `index` of the region. Nothing checks the index, so the caller must keep
// it below the region's page count.
void* PageOf(const mapped_region& region, std::size_t index) {
    return region.bytes() + index * Page;
}

// The static anchor gives an address in this program's own image, and the region is asked for near
// it. EXPECT_TRUE records a failed mapping without stopping the test, so the region comes back
// even when its valid() is false.
mapped_region SomeRegion(std::size_t pages) {
    static int anchor;
    mapped_region region =
        mapped_region::near(reinterpret_cast<std::uintptr_t>(&anchor), pages * Page, 0x40000000);
    EXPECT_TRUE(region.valid());
    return region;
}

// VirtualQuery answers with the number of bytes it filled, so any answer but the full structure
// counts as a failure. The zeroed `info` then reaches the caller with State and Protect at 0, and
// the caller's comparisons fail visibly instead of reading garbage.
MEMORY_BASIC_INFORMATION Query(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    EXPECT_EQ(VirtualQuery(address, &info, sizeof info), sizeof info);
    return info;
}

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on after
// a refused change. The old protection is thrown away here; the tests that check it call
// VirtualProtect themselves.
void Protect(void* address, SIZE_T size, DWORD protection) {
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(address, size, protection, &old));
}

// Page 1 is first made read-write, so the first step of the chain has a known "before". Each later
// step must then report the previous step's protection, and the query must show the new one. For
// example, the step to PAGE_EXECUTE_READ must report PAGE_READONLY.
TEST(WindowsMemory, EachProtectionChangeReportsTheOneBefore) {
    ASSERT_TRUE(mainThreadEntered);
    const mapped_region region = SomeRegion(3);
    Protect(PageOf(region, 1), Page, PAGE_READWRITE);
    const DWORD sequence[] = {PAGE_READONLY,          PAGE_EXECUTE_READ, PAGE_EXECUTE,
                              PAGE_EXECUTE_READWRITE, PAGE_NOACCESS,     PAGE_READWRITE};
    DWORD before = PAGE_READWRITE;
    for (const DWORD protection : sequence) {
        SCOPED_TRACE("to " + std::to_string(protection));
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(PageOf(region, 1), Page, protection, &old));
        EXPECT_EQ(old, before);
        EXPECT_EQ(Query(PageOf(region, 1)).Protect, protection);
        before = protection;
    }
}

// Page 0 is made read-only and page 1 read-write, so the two pages differ. The reported old value
// then shows which page it came from.
TEST(WindowsMemory, ARangeReportsItsFirstPagesOldProtectionAndTakesTheNewOneWhole) {
    const mapped_region region = SomeRegion(3);
    Protect(PageOf(region, 0), Page, PAGE_READONLY);
    Protect(PageOf(region, 1), Page, PAGE_READWRITE);
    DWORD old = 0;
    // Two bytes across the boundary of pages 0 and 1.
    ASSERT_TRUE(VirtualProtect(region.bytes() + Page - 1, 2, PAGE_EXECUTE_READWRITE, &old));
    // The range starts on the last byte of page 0, so the old protection is page 0's. The two
    // bytes touch both pages, so both whole pages take the new protection.
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_READONLY));
    EXPECT_EQ(Query(PageOf(region, 0)).Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(Query(PageOf(region, 1)).Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
}

// The pages are read-only, read-write, read-write, read-only. A query inside the middle pair must
// stop at the page 3 boundary, where the protection changes.
TEST(WindowsMemory, AQueryDescribesThePagesOfOneProtectionFromTheQueriedOne) {
    const mapped_region region = SomeRegion(4);
    Protect(PageOf(region, 0), Page, PAGE_READONLY);
    Protect(PageOf(region, 1), 2 * Page, PAGE_READWRITE);
    Protect(PageOf(region, 3), Page, PAGE_READONLY);

    // The queried address is 100 bytes into page 1. BaseAddress is rounded down to page 1, and
    // RegionSize covers pages 1 and 2, which share a protection: 2 * 4096 bytes.
    const MEMORY_BASIC_INFORMATION middle = Query(region.bytes() + Page + 100);
    EXPECT_EQ(middle.BaseAddress, PageOf(region, 1));
    EXPECT_EQ(middle.RegionSize, 2 * Page);
    EXPECT_EQ(middle.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(middle.Protect, static_cast<DWORD>(PAGE_READWRITE));
    // The allocation is only required to start no later than region.base(), because the mapping
    // underneath may begin before the region's first byte.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(middle.AllocationBase), region.base());

    const MEMORY_BASIC_INFORMATION first = Query(region.bytes());
    EXPECT_EQ(first.BaseAddress, PageOf(region, 0));
    EXPECT_EQ(first.RegionSize, Page);
    EXPECT_EQ(first.Protect, static_cast<DWORD>(PAGE_READONLY));
}

// The region is unmapped when the inner block ends, so `freed` points at memory nothing holds.
// This assumes nothing else maps that address before the query.
TEST(WindowsMemory, FreedMemoryIsFreeAndCannotBeProtected) {
    void* freed = nullptr;
    {
        const mapped_region region = SomeRegion(1);
        freed = region.bytes();
    }
    const MEMORY_BASIC_INFORMATION info = Query(freed);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
    // A free range reports at least the queried page, and it may run further, up to the next
    // mapping.
    EXPECT_GE(info.RegionSize, Page);

    DWORD old = 0;
    SetLastError(0);
    EXPECT_FALSE(VirtualProtect(freed, Page, PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// On Windows the unit is 0x10000, so `twice` spans 0x20000 bytes. Mapping only the first 0x10000
// again at the same base leaves the second unit free. The protect then starts on the last page of
// the mapped half and runs one page into the free half, and the whole call is refused.
TEST(WindowsMemory, ARangeRunningIntoFreeMemoryCannotBeProtected) {
    // The unit a region is rounded to: a page here, 64 KiB on Windows.
    const std::size_t unit = SomeRegion(1).size();
    std::uintptr_t base = 0;
    {
        // Only the base address is kept. Freeing this double region before remapping half of it is
        // what makes its second half free.
        const mapped_region twice = SomeRegion(2 * unit / Page);
        base = twice.base();
    }
    // The first half again, at the same address: the second half stays free.
    const mapped_region half(base, unit);
    ASSERT_TRUE(half.valid());
    // If something else had taken the free half in between, the refusal below would prove nothing,
    // so the test stops here instead.
    ASSERT_EQ(Query(half.bytes() + unit).State, static_cast<DWORD>(MEM_FREE));
    DWORD old = 0;
    SetLastError(0);
    EXPECT_FALSE(VirtualProtect(half.bytes() + unit - Page, 2 * Page, PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// SetLastError(0) before each call makes sure the error read afterwards was set by that call. The
// VirtualQuery at the end gets a buffer one byte short of the structure: it fills nothing, answers
// 0 and says ERROR_BAD_LENGTH.
TEST(WindowsMemory, RefusedCallsSayWhy) {
    const mapped_region region = SomeRegion(1);
    DWORD old = 0;
    // One refused VirtualProtect call per case: the protection and old-value pointer it is given,
    // and the error it must leave.
    struct Case {
        const char* name;
        DWORD protection;
        DWORD* old;
        DWORD error;
    } cases[] = {
        {"no old-protection pointer", PAGE_READWRITE, nullptr, ERROR_NOACCESS},
        {"no protection", 0, &old, ERROR_INVALID_PARAMETER},
        {"two protections", PAGE_READONLY | PAGE_READWRITE, &old, ERROR_INVALID_PARAMETER},
        {"copy-on-write on private memory", PAGE_WRITECOPY, &old, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(VirtualProtect(region.bytes(), Page, c.protection, c.old));
        EXPECT_EQ(GetLastError(), c.error);
    }
    MEMORY_BASIC_INFORMATION info{};
    SetLastError(0);
    EXPECT_EQ(VirtualQuery(region.bytes(), &info, sizeof info - 1), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
}

// A file of the test's own, in a folder of its own as the current folder.
class WindowsFiles : public ScratchFolderTest {
protected:
    // The file is named after the current test, so no two tests share one. Its 10000 bytes cycle
    // through 'a' to 'z', so the byte at any offset can be told apart; byte 9999 is 'a' + 9999 %
    // 26, which is 'p'. The temporary ofstream is flushed and closed at the end of its statement,
    // before any test opens the file.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        name = std::string("windows_semantics_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        for (std::size_t i = 0; i < contents.size(); ++i) {
            contents[i] = static_cast<char>('a' + i % 26);
        }
        std::ofstream(name, std::ios::binary).write(contents.data(), contents.size());
    }

    // The handle opens for reading and shares read, write and delete. OPEN_EXISTING makes a
    // missing name fail instead of creating a file, which the failure tests rely on.
    HANDLE Open(const char* path) const {
        return CreateFileA(path, GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // The file's name relative to the scratch folder, which is the current folder. SetUp sets it.
    std::string name;
    // The bytes written to the file. The size is fixed at 10000 here, and SetUp fills in the
    // letters.
    std::string contents = std::string(10000, '\0');
};

// Each case reads at the offset in OVERLAPPED. A read that runs past the end returns what is
// there: 9000 + 4096 yields 1000 bytes. A read that starts at or past the end fails with
// ERROR_HANDLE_EOF and 0 bytes.
TEST_F(WindowsFiles, OpensSizesAndReadsAFile) {
    const HANDLE file = Open(name.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(file), static_cast<DWORD>(FILE_TYPE_DISK));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 10000);

    struct Case {
        DWORD offset;
        DWORD count;
        BOOL result;
        DWORD done;
        DWORD error;
    } cases[] = {
        {0, 4096, TRUE, 4096, 0},
        {9000, 4096, TRUE, 1000, 0},
        {9999, 1, TRUE, 1, 0},
        {10000, 16, FALSE, 0, ERROR_HANDLE_EOF},
        {20000, 16, FALSE, 0, ERROR_HANDLE_EOF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.offset));
        std::string buffer(c.count, '\0');
        OVERLAPPED at{};
        at.Offset = c.offset;
        // The value 12345 is set before each call, so a `done` of 0 or of a short count proves the
        // call wrote it, failed calls included.
        DWORD done = 12345;
        SetLastError(0);
        EXPECT_EQ(ReadFile(file, buffer.data(), c.count, &done, &at), c.result);
        EXPECT_EQ(done, c.done);
        // Only the `done` bytes are compared. The rest of the buffer stays as it was filled.
        if (c.result) {
            EXPECT_EQ(buffer.substr(0, done), contents.substr(c.offset, done));
        } else {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_TRUE(CloseHandle(file));
}

// A read at the end of file succeeds with 0 bytes. That is what stops this loop; a failing read
// would stop it too, and the checks that follow tell the two apart.
TEST_F(WindowsFiles, ReadsAtTheFilePointerUntilTheEndWhichReadsNothing) {
    const HANDLE file = Open(name.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string read;
    char buffer[4096];
    DWORD done = 0;
    while (ReadFile(file, buffer, sizeof buffer, &done, nullptr) && done != 0) {
        read.append(buffer, done);
    }
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(read, contents);
    // A read at an offset moves the file pointer to where it ended.
    OVERLAPPED at{};
    at.Offset = 9990;
    // This read takes bytes 9990 to 9993 and leaves the pointer at 9994. The plain read after it
    // then gets the last 6 bytes, 9994 to 9999, even though the buffer has room for 4096.
    ASSERT_TRUE(ReadFile(file, buffer, 4, &done, &at));
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), contents.substr(9994));
    EXPECT_TRUE(CloseHandle(file));
}

// A missing file in an existing folder and a missing folder give different errors, with either
// separator. A folder opened as a file is refused with ERROR_ACCESS_DENIED.
TEST_F(WindowsFiles, OpeningWhatIsNoFileFailsWithTheReason) {
    struct Case {
        const char* path;
        DWORD error;
    } cases[] = {
        {"no_such_file.ini", ERROR_FILE_NOT_FOUND},
        {"no_such_folder/velmorant.ini", ERROR_PATH_NOT_FOUND},
        {"no_such_folder\\velmorant.ini", ERROR_PATH_NOT_FOUND},
        {".", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(Open(c.path), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Nothing is opened between the close and these calls, so the handle's value is not handed out
// again. Each call, including a second CloseHandle, must then fail with ERROR_INVALID_HANDLE.
TEST_F(WindowsFiles, AClosedHandleIsInvalid) {
    const HANDLE file = Open(name.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    LARGE_INTEGER size{};
    DWORD done = 0;
    char byte = 0;
    SetLastError(0);
    EXPECT_FALSE(GetFileSizeEx(file, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ReadFile(file, &byte, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Slots are taken until TlsAlloc runs out. The 2000 cap stops the loop even if TlsAlloc never runs
// out. Some slots may already be held by the process, so `taken` can hold fewer than 1088 entries,
// but the highest index must still be 1087: 64 slots in the TEB plus 1024 in its expansion.
TEST(WindowsTls, SlotsRunOutAt1088AndAreReusedOnceFreed) {
    std::vector<DWORD> taken;
    DWORD index = 0;
    while (taken.size() < 2000 && (index = TlsAlloc()) != TLS_OUT_OF_INDEXES) {
        taken.push_back(index);
    }
    EXPECT_EQ(index, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(*std::max_element(taken.begin(), taken.end()), 1087u);

    // One slot in the TEB, one in its expansion: values stay per slot.
    const DWORD low = *std::min_element(taken.begin(), taken.end());
    // One local per slot, so a value written through one slot and read back through the other
    // would show up as the wrong address.
    int here = 0, there = 0;
    ASSERT_TRUE(TlsSetValue(low, &here));
    ASSERT_TRUE(TlsSetValue(1087, &there));
    // TlsGetValue clears the last error when it succeeds, so a caller can tell a stored null from
    // a failure. The 1234 proves the clearing.
    SetLastError(1234);
    EXPECT_EQ(TlsGetValue(low), &here);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(TlsGetValue(1087), &there);

    // A freed slot is the next one handed out, and reads as null again.
    ASSERT_TRUE(TlsFree(1087));
    // Every other index is held at this point, so 1087 is the only free slot and must come back.
    // Freeing it also drops its value, which is why it reads as null.
    EXPECT_EQ(TlsAlloc(), 1087u);
    EXPECT_EQ(TlsGetValue(1087), nullptr);

    // This loop also frees 1087, which is held again since the reallocation above. After it,
    // TlsAlloc must succeed again.
    for (const DWORD slot : taken) {
        EXPECT_TRUE(TlsFree(slot));
    }
    EXPECT_NE(TlsAlloc(), TLS_OUT_OF_INDEXES);
}

// Index 1088 is one past the last slot, so it is refused by each of the three calls with
// ERROR_INVALID_PARAMETER.
TEST(WindowsTls, IndexesBeyondTheLastSlotAreInvalid) {
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(1088), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(TlsSetValue(1088, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(TlsFree(1088));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// `seenThere` starts as this thread's value. Only a read on the other thread that really returns
// that thread's own empty slot turns it into null.
TEST(WindowsTls, EachThreadHasItsOwnValues) {
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 0;
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    void* seenThere = &mine;
    std::thread([&] {
        EnterWindowsThread();
        seenThere = TlsGetValue(slot);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    EXPECT_TRUE(TlsFree(slot));
}

// takenElsewhere tries the section from a fresh thread and leaves it at once if it got in. The
// join comes before `taken` is read. The main thread enters twice, then leaves once and is still
// the owner, then leaves again, and only then can the other thread get in.
TEST(WindowsThreads, CriticalSectionsAreRecursiveAndOwnedByOneThread) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    const auto takenElsewhere = [&section] {
        BOOL taken = FALSE;
        std::thread([&] {
            EnterWindowsThread();
            taken = TryEnterCriticalSection(&section);
            if (taken) {
                LeaveCriticalSection(&section);
            }
        }).join();
        return taken != FALSE;
    };
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_FALSE(takenElsewhere());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(takenElsewhere());
    LeaveCriticalSection(&section);
    EXPECT_TRUE(takenElsewhere());
    DeleteCriticalSection(&section);
}

// A zero-initialised SRWLOCK is unlocked, the same as SRWLOCK_INIT, so no initialising call is
// needed.
TEST(WindowsThreads, SlimLocksShareReadersAndExcludeAWriter) {
    SRWLOCK lock{};
    // Two sharing holders at once: the other thread takes the lock shared while this one holds
    // it shared, and would never return if sharing were exclusive.
    AcquireSRWLockShared(&lock);
    std::thread([&] {
        EnterWindowsThread();
        AcquireSRWLockShared(&lock);
        ReleaseSRWLockShared(&lock);
    }).join();
    ReleaseSRWLockShared(&lock);

    // A writer waits for the holder: the other thread's exclusive acquire returns only once
    // this thread has released the lock, after setting `released`.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    // `releasedFirst` is written only by the writer thread and read only after the join, so a
    // plain bool is enough.
    bool releasedFirst = false;
    AcquireSRWLockExclusive(&lock);
    std::thread writer([&] {
        EnterWindowsThread();
        started = true;
        AcquireSRWLockExclusive(&lock);
        releasedFirst = released;
        ReleaseSRWLockExclusive(&lock);
    });
    // Once the writer has started, `released` is set before the release. If the writer could get
    // in early, it would read false.
    while (!started) {
    }
    released = true;
    ReleaseSRWLockExclusive(&lock);
    writer.join();
    EXPECT_TRUE(releasedFirst);
}

// `wake` is written and read only under the lock. The flags argument of 0 makes the wait take the
// lock back exclusive, as it was held.
TEST(WindowsThreads, AConditionWaitGivesTheLockUpUntilWokenThenHoldsItAgain) {
    SRWLOCK lock{};
    CONDITION_VARIABLE woken{};
    bool wake = false;
    AcquireSRWLockExclusive(&lock);
    std::thread waker([&] {
        EnterWindowsThread();
        // Returns only once the waiter has given the lock up.
        AcquireSRWLockExclusive(&lock);
        wake = true;
        WakeAllConditionVariable(&woken);
        ReleaseSRWLockExclusive(&lock);
    });
    // Windows may wake a waiter for no reason: it waits until there is one.
    while (!wake) {
        EXPECT_TRUE(SleepConditionVariableSRW(&woken, &lock, INFINITE, 0));
    }
    // Held again by this thread, which alone may release it.
    ReleaseSRWLockExclusive(&lock);
    waker.join();
}

// `atStart` starts at 1, so a new thread's last error of 0 is proven by the read itself.
TEST(WindowsThreads, TheLastErrorBelongsToTheThread) {
    // Starting and joining a thread makes calls that set the last error, so each thread sets
    // and reads its own while the other one waits, spinning on atomics that call nothing.
    std::atomic<int> step{0};
    DWORD atStart = 1, afterTheOther = 0, mine = 0;
    std::thread other([&] {
        EnterWindowsThread();
        atStart = GetLastError();
        SetLastError(ERROR_HANDLE_EOF);
        step = 1;
        while (step != 2) {
        }
        afterTheOther = GetLastError();
    });
    while (step != 1) {
    }
    SetLastError(ERROR_ACCESS_DENIED);
    mine = GetLastError();
    step = 2;
    other.join();
    EXPECT_EQ(atStart, 0u);
    EXPECT_EQ(afterTheOther, static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_EQ(mine, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The current process and thread pseudo handles are the constants -1 and -2. DuplicateHandle turns
// the thread's pseudo handle into a real one that works until it is closed. After the close,
// GetThreadPriority reports THREAD_PRIORITY_ERROR_RETURN.
TEST(WindowsThreads, PseudoHandlesAndRealOnes) {
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(~std::uintptr_t{0}));
    EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(~std::uintptr_t{1}));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);

    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(thread, GetCurrentThread());
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(CloseHandle(thread));
    SetLastError(0);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A manual-reset event, created not signalled. It is only created and then closed twice, to
    // test the second close.
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Closing a pseudo handle does nothing, successfully.
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

// Returning 0, EXCEPTION_CONTINUE_SEARCH, passes every exception on, so registering this handler
// changes nothing.
LONG WINAPI IgnoreException(ExceptionPointers) {
    return 0;
}

// GetModuleHandleA(nullptr) gives the program's own base, which must be committed memory. An
// unloaded name fails with ERROR_MOD_NOT_FOUND.
TEST(WindowsProcess, ModuleHandlesAndExceptionHandlers) {
    const HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(Query(program).State, static_cast<DWORD>(MEM_COMMIT));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("no-such-runtime-1.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // A first argument of 1 puts the handler at the front of the list, and 0 puts it at the back.
    // Each registration gets a handle of its own. Removing a handle succeeds once; the second
    // removal of the same handle answers 0.
    void* const first = AddVectoredExceptionHandler(1, IgnoreException);
    void* const last = AddVectoredExceptionHandler(0, IgnoreException);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(first, last);
    EXPECT_NE(RemoveVectoredExceptionHandler(first), 0u);
    EXPECT_EQ(RemoveVectoredExceptionHandler(first), 0u);
    EXPECT_NE(RemoveVectoredExceptionHandler(last), 0u);
}

// A DLL that pins itself stays loaded: FreeLibrary succeeds, and the module stays mapped and
// listed. The DLL is the plug-in, which finds no game in this program and stays inert.
TEST(WindowsProcess, APinnedModuleOutlivesFreeLibrary) {
    // PIN keeps the module loaded until the process ends. FROM_ADDRESS makes the name argument an
    // address inside the module, which is why `inside`, one page past the image's base, is cast to
    // LPCWSTR.
    constexpr DWORD pin = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    const HMODULE dll = LoadLibraryA(LibraryArgument().c_str());
    ASSERT_NE(dll, nullptr) << "cannot load '" << LibraryArgument() << "'";
    HMODULE pinned = nullptr;
    const auto* const inside = reinterpret_cast<const std::uint8_t*>(dll) + Page;
    ASSERT_TRUE(GetModuleHandleExW(pin, reinterpret_cast<LPCWSTR>(inside), &pinned));
    EXPECT_EQ(pinned, dll);

    EXPECT_TRUE(FreeLibrary(dll));
    // After FreeLibrary the module is still found by its file name at the same base, and its image
    // is still committed MEM_IMAGE memory.
    EXPECT_EQ(GetModuleHandleA("velmorant.dll"), dll);
    const MEMORY_BASIC_INFORMATION image = Query(dll);
    EXPECT_EQ(image.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(image.Type, static_cast<DWORD>(MEM_IMAGE));

    // An address in no module: nothing is pinned, and the handle comes back null.
    const mapped_region region = SomeRegion(1);
    // `none` is set to the DLL before the call, so the failing call must be the one that writes
    // null into it.
    HMODULE none = dll;
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExW(pin, reinterpret_cast<LPCWSTR>(region.bytes()), &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// The local atom table: one string atom a name, whatever its letter case, holding as many
// references as it had adds, and gone with the last delete.
TEST(WindowsProcess, AtomsAreCountedByNameAndGoWithTheLastDelete) {
    // FindAtomA answers 0 with ERROR_FILE_NOT_FOUND only while nothing in the process has added
    // this name. String atoms are numbered from MAXINTATOM up, and names are matched without
    // regard to letter case. Two adds make two references: the first DeleteAtom, which answers 0
    // for success, leaves the atom, and the second removes it. A delete of an atom that is gone
    // answers the atom itself and sets ERROR_INVALID_HANDLE.
    const char name[] = "velmorant-semantics-atom";
    SetLastError(0);
    EXPECT_EQ(FindAtomA(name), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    const ATOM atom = AddAtomA(name);
    EXPECT_GE(atom, MAXINTATOM);
    EXPECT_EQ(FindAtomA("VELMORANT-Semantics-Atom"), atom);
    EXPECT_EQ(AddAtomA("Velmorant-semantics-ATOM"), atom);
    const ATOM other = AddAtomA("velmorant-semantics-other");
    EXPECT_GE(other, MAXINTATOM);
    EXPECT_NE(other, atom);

    EXPECT_EQ(DeleteAtom(atom), 0);
    EXPECT_EQ(FindAtomA(name), atom);
    EXPECT_EQ(DeleteAtom(atom), 0);
    EXPECT_EQ(FindAtomA(name), 0);
    EXPECT_EQ(FindAtomA("velmorant-semantics-other"), other);
    SetLastError(0);
    EXPECT_EQ(DeleteAtom(atom), atom);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DeleteAtom(other), 0);
    EXPECT_EQ(FindAtomA("velmorant-semantics-other"), 0);
}

// realloc to size 0 frees the block and answers null. calloc(16, 4) gives 64 zeroed bytes, and
// growing that block to 4096 must keep those 64 bytes. The bytes past 64 are not checked.
TEST(WindowsRuntime, ReallocToZeroFreesAndAnswersNull) {
    void* const block = crt::malloc(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(crt::realloc(block, 0), nullptr);
    auto* const zeroed = static_cast<unsigned char*>(crt::calloc(16, 4));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::count(zeroed, zeroed + 64, 0), 64);
    auto* const grown = static_cast<unsigned char*>(crt::realloc(zeroed, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::count(grown, grown + 64, 0), 64);
    crt::free(grown);
}

// Text between UTF-8, the ANSI code page and UTF-16, as the checker converts names, arguments
// and the console's text.
TEST(WindowsText, Utf8RoundTripsEveryScriptAndMarksWhatIsNoUtf8) {
    // The UTF-16 literal below spells the same text. The last character lies beyond U+FFFF and
    // takes a surrogate pair, which makes 13 units in all. The first call, with no buffer, only
    // counts them.
    const std::string text =
        "Zo\xC3\xAB \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE3\x82\xB2 \xF0\x9F\x98\x80";
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    ASSERT_EQ(units, 13);
    std::vector<WCHAR> wide(static_cast<std::size_t>(units));
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units), units);
    EXPECT_EQ(Utf16View(wide.data(), wide.size()),
              u"Zo\u00EB \u0418\u0433\u0440\u0430 \u30B2 \U0001F600");
    // Back to UTF-8, again counting first with no buffer. The count must equal the original byte
    // length, so nothing is lost in the round trip.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr),
              size);
    std::string back(text.size(), '\0');
    ASSERT_EQ(
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, back.data(), size, nullptr, nullptr),
        size);
    EXPECT_EQ(back, text);
    // A length of -1 takes the text with its terminating zero.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0), 3);

    // Without MB_ERR_INVALID_CHARS, the byte 0xFF, which is no UTF-8, becomes U+FFFD. The other
    // characters come through, still 3 units in all.
    WCHAR replaced[4]{};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "a\xFF"
                                  "b",
                                  3, replaced, 4),
              3);
    EXPECT_EQ(Utf16View(replaced, 3), u"a\uFFFDb");
}

// Both refusals answer 0 and say why in the last error. The flag refuses the byte that the test
// above replaced, and room for 2 units is too little for the 3 that "abc" needs.
TEST(WindowsText, RefusedConversionsSayWhy) {
    struct Case {
        const char* name;
        DWORD flags;
        std::string text;
        int room;
        DWORD error;
    } cases[] = {
        {"a byte that is no UTF-8, refused on request", MB_ERR_INVALID_CHARS, "a\xFF", 4,
         ERROR_NO_UNICODE_TRANSLATION},
        {"no room", 0, "abc", 2, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR wide[4]{};
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, c.flags, c.text.data(),
                                      static_cast<int>(c.text.size()), wide, c.room),
                  0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// WC_NO_BEST_FIT_CHARS turns each unspellable character into the default '?' instead of a
// look-alike. `used` starts at 2, neither TRUE nor FALSE, so it must be written. With a length of
// -1 the answer counts the terminator: "Zo\xEB \x80" is 5 bytes, so the answer is 6.
TEST(WindowsText, TheAnsiCodePageIsWesternEuropeanAndSaysWhatItCannotSpell) {
    EXPECT_EQ(GetACP(), 1252u);
    struct Case {
        const char16_t* wide;
        std::string narrow;
        BOOL lossy;
    } cases[] = {
        {u"velmorant.ini", "velmorant.ini", FALSE},
        {u"Zo\u00EB \u20AC", "Zo\xEB \x80", FALSE},
        {u"\u0418\u0433\u0440\u0430.exe", "????.exe", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.narrow);
        char out[32]{};
        BOOL used = 2;
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(c.wide), -1, out,
                                      sizeof out, nullptr, &used),
                  static_cast<int>(c.narrow.size() + 1));
        EXPECT_EQ(std::string(out), c.narrow);
        EXPECT_EQ(used, c.lossy);
        // Only the lossless cases are converted back. A '?' cannot return to the Cyrillic letters
        // it replaced.
        if (!c.lossy) {
            WCHAR wide[32]{};
            EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, c.narrow.c_str(), -1, wide, 32),
                      static_cast<int>(c.narrow.size() + 1));
            EXPECT_EQ(std::u16string(Utf16View(wide, c.narrow.size())), c.wide);
        }
    }
}

// Folders and paths by wide names, in a scratch folder holding files and folders of any name.
class WindowsFolders : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(u8"Spiel") / fs::path(u8"\u0418\u0433\u0440\u0430"));
        writeFile(fs::path(u8"Spiel") / "a.txt", "abc");
        writeFile(fs::path(u8"Spiel") / fs::path(u8"Zo\u00EB.ini"), "[MAIN]");
    }

    // A first call with no buffer answers the size including the terminator. The second call
    // answers the length without it, so `got` + 1 must equal `needed`.
    static std::u16string Current() {
        const DWORD needed = GetCurrentDirectoryW(0, nullptr);
        std::vector<WCHAR> buffer(needed);
        const DWORD got = GetCurrentDirectoryW(needed, buffer.data());
        EXPECT_EQ(got + 1, needed);
        return std::u16string(Utf16View(buffer.data(), got));
    }
};

// The current folder has the form X:\... with no separator at the end. The cases show the rules:
// "." and "b\.." drop out, forward and doubled separators become one backslash, a separator at the
// end is kept with no file part, a leading "\" means the current drive's root, and ".." above the
// root stays at the root.
TEST_F(WindowsFolders, AFullPathIsTheCurrentFolderWithTheNameItsPartsResolved) {
    const std::u16string current = Current();
    ASSERT_GE(current.size(), 3u);
    EXPECT_EQ(current.substr(1, 2), u":\\");
    EXPECT_NE(current.back(), u'\\');
    const std::u16string root = current.substr(0, 3);
    struct Case {
        const char16_t* name;
        std::u16string full;
        std::u16string filePart;  // empty: none, the path ending with a separator
    } cases[] = {
        {u".", current, current.substr(current.rfind(u'\\') + 1)},
        {u"a\\.\\b\\..\\c.ini", current + u"\\a\\c.ini", u"c.ini"},
        {u"a/b//c", current + u"\\a\\b\\c", u"c"},
        {u"a\\", current + u"\\a\\", u""},
        {u"\\", root, u""},
        {u"\\x\\..\\..\\y", root + u"y", u"y"},
        {u"\u0418\u0433\u0440\u0430.exe", current + u"\\\u0418\u0433\u0440\u0430.exe",
         u"\u0418\u0433\u0440\u0430.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const DWORD needed = GetFullPathNameW(Wide(c.name), 0, nullptr, nullptr);
        EXPECT_EQ(needed, c.full.size() + 1);
        // Four spare units: if the second call needed more than the first one said, it would still
        // fit, and the length assertion would show the difference.
        std::vector<WCHAR> buffer(needed + 4);
        WCHAR* filePart = nullptr;
        const DWORD got = GetFullPathNameW(Wide(c.name), static_cast<DWORD>(buffer.size()),
                                           buffer.data(), &filePart);
        ASSERT_EQ(got, c.full.size());
        EXPECT_EQ(Utf16View(buffer.data(), got), c.full);
        if (c.filePart.empty()) {
            EXPECT_EQ(filePart, nullptr);
        } else {
            ASSERT_NE(filePart, nullptr);
            // The file part points into `buffer`, so its length is the distance from it to the end
            // of the full path.
            EXPECT_EQ(Utf16View(filePart, buffer.data() + got - filePart), c.filePart);
        }
    }
    // An empty name has none (Windows' documentation names no error for it, and Wine sets none).
    EXPECT_EQ(GetFullPathNameW(Wide(u""), 0, nullptr, nullptr), 0u);
}

// A forward slash works as a separator here as well. A missing name in an existing folder fails
// with ERROR_FILE_NOT_FOUND; a missing folder on the way fails with ERROR_PATH_NOT_FOUND.
TEST_F(WindowsFolders, AttributesTellFilesFromFoldersAndWhatIsMissing) {
    struct Case {
        const char16_t* name;
        bool exists;
        bool folder;
        DWORD error;
    } cases[] = {
        {u"Spiel", true, true, 0},
        {u"Spiel\\a.txt", true, false, 0},
        {u"Spiel/Zo\u00EB.ini", true, false, 0},
        {u"Spiel\\\u0418\u0433\u0440\u0430", true, true, 0},
        {u"Spiel\\none.txt", false, false, ERROR_FILE_NOT_FOUND},
        {u"none\\a.txt", false, false, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        SetLastError(0);
        const DWORD attributes = GetFileAttributesW(Wide(c.name));
        if (c.exists) {
            ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, c.folder);
        } else {
            EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // A file by a wide name opens and reads as any other.
    const HANDLE file = CreateFileW(Wide(u"Spiel\\Zo\u00EB.ini"), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 6);
    EXPECT_TRUE(CloseHandle(file));
}

// FindFirstFileW already fills the first entry, so the loop is do-while. It ends when
// FindNextFileW fails, and ERROR_NO_MORE_FILES shows that the listing ended instead of failing.
// The map makes the order of entries irrelevant, and folders are expected with size 0.
TEST_F(WindowsFolders, AListingNamesEveryEntryWithDotAndDotDotThenEnds) {
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = FindFirstFileW(Wide(u"Spiel\\*"), &entry);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    std::map<std::u16string, std::pair<bool, DWORD>> found;  // folder, size
    do {
        const std::u16string name(reinterpret_cast<const char16_t*>(entry.cFileName));
        found[name] = {(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       entry.nFileSizeLow};
    } while (FindNextFileW(listing, &entry));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(listing));
    const std::map<std::u16string, std::pair<bool, DWORD>> expected = {
        {u".", {true, 0}},
        {u"..", {true, 0}},
        {u"a.txt", {false, 3}},
        {u"Zo\u00EB.ini", {false, 6}},
        {u"\u0418\u0433\u0440\u0430", {true, 0}},
    };
    EXPECT_EQ(found, expected);

    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(Wide(u"none\\*"), &entry), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// "..\.." climbs back out of both folders to the starting folder. A failed move must leave the
// current folder as it was.
TEST_F(WindowsFolders, TheCurrentFolderMovesOnlyIntoAFolder) {
    const std::u16string before = Current();
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(u"Spiel\\\u0418\u0433\u0440\u0430")));
    EXPECT_EQ(Current(), before + u"\\Spiel\\\u0418\u0433\u0440\u0430");
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(u"..\\..")));
    EXPECT_EQ(Current(), before);
    constexpr DWORD notAFolder = 267;  // ERROR_DIRECTORY
    struct Case {
        const char16_t* name;
        DWORD error;
    } cases[] = {{u"Spiel\\a.txt", notAFolder}, {u"Spiel\\none", ERROR_FILE_NOT_FOUND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryW(Wide(c.name)));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(Current(), before);
    }
}

// A "\\?\" full path lifts Windows' MAX_PATH limit from the file functions: a file and its
// folder past it are looked at, listed and opened. (Windows refuses the plain path, unless the
// process is long-path aware; Wine takes it, so that refusal is held of the stand-ins alone, in
// the PE host's own tests.)
TEST_F(WindowsFolders, AFullPathWithTheLiteralPrefixPassesMaxPath) {
    namespace fs = std::filesystem;
    // The part is 32 units long, and each round adds 33 with its separator. The counted length
    // includes the four-unit "\\?\" prefix, and rounds go on until it passes MAX_PATH. `deep`
    // grows in step as the same path, relative to the scratch folder.
    const std::u16string part = u"a folder in a folder in a folder";
    fs::path deep = "Spiel";
    std::u16string folder = u"\\\\?\\" + Current() + u"\\Spiel";
    while (folder.size() <= MAX_PATH) {
        deep /= fs::path(part);
        folder += u"\\" + part;
    }
    fs::create_directories(deep);
    writeFile(deep / "game.exe", "abc");
    const std::u16string program = folder + u"\\game.exe";

    const DWORD attributes = GetFileAttributesW(Wide(folder.c_str()));
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    const DWORD programAttributes = GetFileAttributesW(Wide(program.c_str()));
    ASSERT_NE(programAttributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(programAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    const HANDLE file = CreateFileW(Wide(program.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(CloseHandle(file));

    // The long folder is listed through the same prefixed path with "\*" added. After sorting, the
    // entries are only ".", "..", and the one file.
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = FindFirstFileW(Wide((folder + u"\\*").c_str()), &entry);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> names;
    do {
        names.emplace_back(reinterpret_cast<const char16_t*>(entry.cFileName));
    } while (FindNextFileW(listing, &entry));
    EXPECT_TRUE(FindClose(listing));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u"game.exe"}));
}

// What the checker asks of its standard handles: whether one is a console, which a file or a
// pipe never is.
TEST_F(WindowsFiles, AFileIsNoConsole) {
    // Both calls must fail with ERROR_INVALID_HANDLE on a disk file. `written` starts at 12345, so
    // WriteConsoleW must zero it when it refuses.
    const HANDLE file = Open(name.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD mode = 12345;
    SetLastError(0);
    EXPECT_FALSE(GetConsoleMode(file, &mode));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD written = 12345;
    SetLastError(0);
    EXPECT_FALSE(WriteConsoleW(file, Wide(u"x"), 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(file));
}

// Each request for the output handle gives the same value, and the input handle differs from it. A
// process list with no room fails with 0 and ERROR_INVALID_PARAMETER.
TEST(WindowsConsole, TheStandardHandlesStayTheSameAndAListOfNoRoomIsRefused) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    EXPECT_NE(output, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), output);
    EXPECT_NE(GetStdHandle(STD_INPUT_HANDLE), output);
    DWORD processes[1]{};
    SetLastError(0);
    EXPECT_EQ(GetConsoleProcessList(processes, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The program's arguments as its C runtime gets them: the parts of its command line.
TEST(WindowsRuntime, TheArgumentsAreTheCommandLinesParts) {
    // On Windows GiveCommandLine does nothing, and the real command line is parsed. The
    // narrow-to-UTF-16 copies below go char by char, so they match only for an ASCII library
    // argument.
    GiveCommandLine({"Z:\\tests\\windows_semantics_tests.exe", LibraryArgument()});
    int argc = 0;
    WCHAR** argv = nullptr;
    WCHAR** environment = nullptr;
    int newMode = 0;
    // The argument list ends with a null after the last entry. The last entry must be the library
    // argument, and the raw command line must end with it.
    ASSERT_EQ(crt::__wgetmainargs(&argc, &argv, &environment, 0, &newMode), 0);
    ASSERT_GE(argc, 2);
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_NE(environment, nullptr);
    const WCHAR* const last = argv[argc - 1];
    const std::u16string lastArgument(reinterpret_cast<const char16_t*>(last));
    EXPECT_EQ(lastArgument, std::u16string(LibraryArgument().begin(), LibraryArgument().end()));
    const std::u16string line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    EXPECT_EQ(line, std::u16string(reinterpret_cast<const char16_t*>(*crt::__p__wcmdln())));
    EXPECT_TRUE(line.ends_with(lastArgument)) << std::string(line.begin(), line.end());
}

// What the checker's live check asks of a running game, asked here of this process itself: the
// stand-ins show the PE host's own process, in which the game and the plug-in run.
using Wide16 = std::u16string;

// Copies units up to the terminator.
Wide16 WideText(const WCHAR* text) {
    return Wide16(reinterpret_cast<const char16_t*>(text));
}

// With no backslash, find_last_of answers npos, and npos + 1 wraps to 0, so the whole text comes
// back. "C:\a\b.exe" gives "b.exe".
Wide16 FileNameOf(const Wide16& path) {
    return path.substr(path.find_last_of(u'\\') + 1);
}

// `units` goes in as the buffer's size in units and comes back as the path's length. Only the text
// is kept.
Wide16 OwnProgram() {
    WCHAR path[MAX_PATH * 4];
    DWORD units = MAX_PATH * 4;
    EXPECT_TRUE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &units));
    return WideText(path);
}

// A process handle for reading only, as the checker opens a game.
constexpr DWORD ReadingOnly = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

// An id no process has: Windows counts ids in fours, from small numbers.
constexpr DWORD NoProcess = 0x7FFFFFF0;

// dwSize must be set before Process32FirstW, which checks it. Entries are copied as they come, and
// the end of the list must leave ERROR_NO_MORE_FILES.
TEST(WindowsProcesses, TheProcessSnapshotListsThisProcessByItsProgramsName) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<PROCESSENTRY32W> listed;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        listed.push_back(entry);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    const auto own = std::find_if(listed.begin(), listed.end(), [](const PROCESSENTRY32W& e) {
        return e.th32ProcessID == GetCurrentProcessId();
    });
    ASSERT_NE(own, listed.end());
    // The file's name alone, not its path.
    EXPECT_EQ(WideText(own->szExeFile), FileNameOf(OwnProgram()));
    // Taken again from the first entry, the list starts over.
    ASSERT_TRUE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(entry.th32ProcessID, listed.front().th32ProcessID);
    EXPECT_TRUE(CloseHandle(snapshot));
}

// A real handle to this process differs from the pseudo handle, yet GetProcessId gives the same id
// for both. The exit code of a running process is STILL_ACTIVE.
TEST(WindowsProcesses, AProcessOpenedForReadingRunsReadsAndNamesItsProgram) {
    const HANDLE process = OpenProcess(ReadingOnly, FALSE, GetCurrentProcessId());
    ASSERT_NE(process, nullptr);
    EXPECT_NE(process, GetCurrentProcess());
    EXPECT_EQ(GetProcessId(process), GetCurrentProcessId());
    EXPECT_EQ(GetProcessId(GetCurrentProcess()), GetCurrentProcessId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // A process as wide as the system, as the checker and the game it reads are.
    BOOL emulated = TRUE;
    ASSERT_TRUE(IsWow64Process(process, &emulated));
    EXPECT_FALSE(emulated);

    const Wide16 program = OwnProgram();
    EXPECT_EQ(program.substr(1, 2), u":\\");
    WCHAR path[MAX_PATH * 4];
    DWORD units = MAX_PATH * 4;
    ASSERT_TRUE(QueryFullProcessImageNameW(process, 0, path, &units));
    EXPECT_EQ(WideText(path), program);
    EXPECT_EQ(units, program.size());
    // With room for exactly the path's units there is no room for the terminator, so the call
    // fails with ERROR_INSUFFICIENT_BUFFER.
    units = static_cast<DWORD>(program.size());  // no room for the end of text
    SetLastError(0);
    EXPECT_FALSE(QueryFullProcessImageNameW(process, 0, path, &units));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // A local word is read through the process handle into `read`, so the copy must equal it
    // exactly, all 4 bytes.
    const std::uint32_t word = 0x1A17C0DE;
    std::uint32_t read = 0;
    SIZE_T copied = 0;
    ASSERT_TRUE(ReadProcessMemory(process, &word, &read, sizeof read, &copied));
    EXPECT_EQ(read, word);
    EXPECT_EQ(copied, sizeof read);
    EXPECT_TRUE(CloseHandle(process));
    SetLastError(0);
    // The handle was closed just above, so it is no longer a process handle.
    EXPECT_FALSE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A range that runs into memory no one mapped is not read at all. Windows says so with
// ERROR_PARTIAL_COPY, as the stand-in does; Wine, reading its own process, with ERROR_NOACCESS:
// the reason is left unasserted. (Under Wine a page of the process's own that is mapped but may
// not be read, PAGE_NOACCESS, reads nonetheless, where Windows refuses it as any unreadable page,
// as the stand-in does: that case is left unasserted too.)
TEST(WindowsProcesses, AReadRunningIntoFreeMemoryFailsAndCopiesNothing) {
    // 64 KiB, Windows' allocation granularity, with the 64 KiB after them free.
    constexpr std::size_t Mapped = 0x10000;
    // As in the memory tests, a double region is freed and its first half mapped again at the same
    // start. That leaves the 64 KiB after `region` free.
    std::uintptr_t start = 0;
    {
        const mapped_region twice = SomeRegion(2 * Mapped / Page);
        start = twice.base();
    }
    const mapped_region region(start, Mapped);
    ASSERT_TRUE(region.valid());
    const HANDLE process = OpenProcess(ReadingOnly, FALSE, GetCurrentProcessId());
    ASSERT_NE(process, nullptr);
    std::vector<std::uint8_t> read(16, 0xAB);
    SIZE_T copied = 99;
    EXPECT_FALSE(
        ReadProcessMemory(process, region.bytes() + Mapped - 8, read.data(), read.size(), &copied));
    EXPECT_EQ(copied, 0u);
    EXPECT_FALSE(ReadProcessMemory(process, region.bytes() + Mapped, read.data(), 4, nullptr));
    // The same start with 8 bytes ends exactly at the boundary, so it reads. `copied` may be null
    // when the count is not wanted.
    EXPECT_TRUE(ReadProcessMemory(process, region.bytes() + Mapped - 8, read.data(), 8, nullptr));
    EXPECT_TRUE(CloseHandle(process));
}

// NoProcess names no running process, so opening it and taking a module snapshot of it both fail
// with ERROR_INVALID_PARAMETER.
TEST(WindowsProcesses, AProcessThatDoesNotRunCannotBeOpenedOrListed) {
    SetLastError(0);
    EXPECT_EQ(OpenProcess(ReadingOnly, FALSE, NoProcess), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, NoProcess),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The program first, then the libraries, each at its base with its image's size.
TEST(WindowsProcesses, TheModuleSnapshotListsTheProgramFirstThenItsLibraries) {
    // The library is loaded before the snapshot, so it is among the listed modules. It is freed
    // again at the end.
    const HMODULE dll = LoadLibraryA(LibraryArgument().c_str());
    ASSERT_NE(dll, nullptr) << "cannot load '" << LibraryArgument() << "'";
    const HANDLE snapshot =
        CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, GetCurrentProcessId());
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<MODULEENTRY32W> listed;
    for (BOOL more = Module32FirstW(snapshot, &entry); more;
         more = Module32NextW(snapshot, &entry)) {
        listed.push_back(entry);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(CloseHandle(snapshot));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().hModule, GetModuleHandleA(nullptr));
    EXPECT_EQ(reinterpret_cast<HMODULE>(listed.front().modBaseAddr), GetModuleHandleA(nullptr));
    EXPECT_EQ(WideText(listed.front().szExePath), OwnProgram());
    EXPECT_EQ(WideText(listed.front().szModule), FileNameOf(OwnProgram()));
    const auto library = std::find_if(listed.begin(), listed.end(),
                                      [dll](const auto& module) { return module.hModule == dll; });
    ASSERT_NE(library, listed.end());
    EXPECT_EQ(reinterpret_cast<HMODULE>(library->modBaseAddr), dll);
    EXPECT_EQ(library->th32ProcessID, GetCurrentProcessId());
    // The image's size, as its headers give it.
    const auto* image = reinterpret_cast<const std::uint8_t*>(dll);
    // As the PE format gives them: the 32-bit value at 0x3C is the offset of the NT headers, and
    // SizeOfImage lies 0x50 bytes past them, the same for 32-bit and 64-bit images.
    std::uint32_t headers = 0, imageSize = 0;
    std::memcpy(&headers, image + 0x3C, 4);
    std::memcpy(&imageSize, image + headers + 0x50, 4);
    EXPECT_EQ(library->modBaseSize, imageSize);
    const Wide16 path = WideText(library->szExePath);
    EXPECT_EQ(path.substr(1, 2), u":\\");
    EXPECT_EQ(WideText(library->szModule), FileNameOf(path));
    EXPECT_TRUE(FreeLibrary(dll));
}

// The process's basic information, through ntdll's routine as the checker finds it, leads to
// its environment block, whose process parameters hold its current folder, with a separator at
// its end.
struct BasicInformation {
    // With 32-bit `exitStatus` and pointer-size fields after it, the structure matches the basic
    // information layout on both widths. The test requires the routine to report exactly its size.
    LONG exitStatus;
    std::uintptr_t environmentBlock;
    std::uintptr_t unused[4];
};
using QueryInformation = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

// Information class 0 is the basic information. The block's pointer to its parameters lies 4
// pointers in, and the folder's counted string lies 16 bytes plus 5 pointers into the parameters.
// The offsets scale with sizeof(void*), so one formula serves both widths. The string's length is
// in bytes, hence the division by 2.
Wide16 FolderInParameters(QueryInformation query, HANDLE process) {
    BasicInformation basic{};
    ULONG length = 0;
    EXPECT_EQ(query(process, 0, &basic, sizeof basic, &length), 0);
    EXPECT_EQ(length, sizeof basic);
    EXPECT_EQ(basic.exitStatus, static_cast<LONG>(STILL_ACTIVE));
    // The third of the unused words holds this process's id, which checks that the structure's
    // layout lines up.
    EXPECT_EQ(basic.unused[2], GetCurrentProcessId());
    std::uintptr_t parameters = 0;
    std::memcpy(&parameters,
                reinterpret_cast<const void*>(basic.environmentBlock + 4 * sizeof(void*)),
                sizeof parameters);
    struct {
        std::uint16_t length;
        std::uint16_t capacity;
        const WCHAR* text;
    } folder{};
    std::memcpy(&folder, reinterpret_cast<const void*>(parameters + 16 + 5 * sizeof(void*)),
                sizeof folder);
    return Wide16(reinterpret_cast<const char16_t*>(folder.text), folder.length / 2);
}

// The double cast through void (*)() turns the address GetProcAddress gives into the routine's own
// pointer type.
TEST_F(WindowsFolders, TheProcessParametersHoldTheCurrentFolder) {
    const auto query = reinterpret_cast<QueryInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(Wide(u"ntdll.dll")), "NtQueryInformationProcess")));
    ASSERT_NE(query, nullptr);
    const HANDLE process = OpenProcess(ReadingOnly, FALSE, GetCurrentProcessId());
    ASSERT_NE(process, nullptr);
    // The folder is read afresh from the parameters each time. It must follow SetCurrentDirectoryW
    // and always end with a separator.
    EXPECT_EQ(FolderInParameters(query, process), Current() + u"\\");
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(u"Spiel")));
    EXPECT_EQ(FolderInParameters(query, process), Current() + u"\\");
    EXPECT_TRUE(Current().ends_with(u"\\Spiel"));
    // Moves back to the scratch folder. A buffer one byte short is refused with a status, and no
    // length is asked for.
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(u"..")));
    BasicInformation basic{};
    EXPECT_EQ(query(process, 0, &basic, sizeof basic - 1, nullptr),
              static_cast<LONG>(0xC0000004));  // STATUS_INFO_LENGTH_MISMATCH
    EXPECT_TRUE(CloseHandle(process));
}

}  // namespace
