/*
 * Gives each thread that enters a TEB laid out as 32-bit Windows expects, in fresh zeroed pages,
 * and points %fs at it through a local descriptor table segment. EnterWindowsThread fills in the
 * stack bounds, self pointer, ids and PEB pointer, loads %fs, sets the x87 control word and adds
 * the TEB to a shared list under tebsGuard. The single PEB is built on first use and carries the
 * main image base. Every accessor reaches the TEB through %fs:0x18, so a thread must enter before
 * it calls CurrentTeb, LastErrorValue or ThreadLocalStoragePointer. TLS slots past the first 64
 * live in an expansion array that is allocated on first use.
 */
#include "pe/thread_environment.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "pe/run_stop.h"
#include "platform/memory.h"

namespace pe {

namespace {

// Offsets in the 32-bit TEB and PEB, as Windows lays them out.
constexpr std::size_t TebExceptionList = 0x00;
constexpr std::size_t TebStackBase = 0x04;
constexpr std::size_t TebStackLimit = 0x08;
constexpr std::size_t TebSelf = 0x18;
constexpr std::size_t TebProcessId = 0x20;
constexpr std::size_t TebThreadId = 0x24;
constexpr std::size_t TebThreadLocalStoragePointer = 0x2C;
constexpr std::size_t TebPeb = 0x30;
constexpr std::size_t TebLastErrorValue = 0x34;
constexpr std::size_t TebTlsSlots = 0xE10;
constexpr std::size_t TebTlsExpansionSlots = 0xF94;
constexpr std::size_t TebSize = 0x2000;
constexpr std::size_t PebImageBaseAddress = 0x08;
constexpr std::size_t PebSize = 0x1000;

constexpr win::DWORD TebTlsSlotCount = 64;
// An empty exception chain holds this marker, so a walk of the handler list stops at once.
constexpr std::uintptr_t EndOfExceptionChain = 0xFFFFFFFF;

template <typename T>
T& Field(std::uint8_t* block, std::size_t offset) {
    return *reinterpret_cast<T*>(block + offset);
}

// Anonymous mappings come zero-filled, so every TEB field left unset reads zero, the TLS slots and
// the expansion pointer included. Failure stops the run instead of returning null.
std::uint8_t* ZeroedPages(std::size_t size) {
    void* const pages =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        StopRun("cannot map memory for a thread environment block");
    }
    return static_cast<std::uint8_t*>(pages);
}

std::uint8_t* PebBlock() {
    // A function-local static is built once, even when several threads race to it, so every TEB
    // points at the same PEB.
    static std::uint8_t* const peb = [] {
        std::uint8_t* const block = ZeroedPages(PebSize);
        Field<std::uintptr_t>(block, PebImageBaseAddress) = platform::main_image_base();
        return block;
    }();
    return peb;
}

std::mutex tebsGuard;
std::vector<std::uint8_t*> tebs;
// Each entering thread takes the next entry number, and entries are never given back.
std::atomic<int> nextLdtEntry{0};
// Non-null once this thread has entered, which makes a second EnterWindowsThread do nothing.
thread_local std::uint8_t* ownTeb = nullptr;

// A data segment of the thread's own in the local descriptor table, whose base is the TEB.
std::uint16_t SegmentFor(std::uint8_t* teb) {
    user_desc segment{};
    // Each thread gets its own entry, so the threads' %fs values point at different TEBs.
    segment.entry_number = static_cast<unsigned>(nextLdtEntry.fetch_add(1));
    segment.base_addr = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(teb));
    segment.limit = TebSize - 1;
    segment.seg_32bit = 1;
    segment.contents = 0;
    segment.useable = 1;
    // Function 1 of modify_ldt writes the entry.
    if (::syscall(SYS_modify_ldt, 1, &segment, sizeof segment) != 0) {
        StopRun("modify_ldt refused a segment for the thread environment block");
    }
    constexpr std::uint16_t localTable = 4;
    constexpr std::uint16_t userPrivilege = 3;
    // Selector layout: entry index shifted left by 3, the table bit 4 for the local table, and
    // privilege 3. For example, entry 2 gives 2<<3 | 4 | 3 = 23.
    return static_cast<std::uint16_t>(segment.entry_number << 3 | localTable | userPrivilege);
}

void StackBounds(std::uint8_t* teb) {
    pthread_attr_t attributes;
    void* lowest = nullptr;
    std::size_t size = 0;
    // If the attributes cannot be read, lowest and size stay zero, and both bounds are written as
    // zero.
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        ::pthread_attr_getstack(&attributes, &lowest, &size);
        ::pthread_attr_destroy(&attributes);
    }
    Field<std::uintptr_t>(teb, TebStackLimit) = reinterpret_cast<std::uintptr_t>(lowest);
    // The stack grows downward, so the base is its top, lowest + size, and the limit is its lowest
    // address.
    Field<std::uintptr_t>(teb, TebStackBase) = reinterpret_cast<std::uintptr_t>(lowest) + size;
}

}  // namespace

void EnterWindowsThread() {
    if (ownTeb != nullptr) {
        return;
    }
    std::uint8_t* const teb = ZeroedPages(TebSize);
    Field<std::uintptr_t>(teb, TebExceptionList) = EndOfExceptionChain;
    StackBounds(teb);
    Field<std::uint8_t*>(teb, TebSelf) = teb;
    Field<std::uintptr_t>(teb, TebProcessId) = static_cast<std::uintptr_t>(::getpid());
    Field<std::uintptr_t>(teb, TebThreadId) = static_cast<std::uintptr_t>(::gettid());
    Field<std::uint8_t*>(teb, TebPeb) = PebBlock();
    const std::uint16_t selector = SegmentFor(teb);
    // %fs is loaded only after modify_ldt accepted the segment; from here on CurrentTeb works on
    // this thread.
    __asm__ volatile("movw %0, %%fs" : : "r"(selector));
    const std::uint16_t controlWord = WindowsX87ControlWord;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
    ownTeb = teb;
    // The TEB joins the list last, already zeroed, so ForEachTeb from TlsAlloc never sees a
    // half-built block.
    const std::lock_guard lock(tebsGuard);
    tebs.push_back(teb);
}

std::uint8_t* ProcessEnvironmentBlock() {
    return PebBlock();
}

std::uint8_t* CurrentTeb() {
    std::uint8_t* teb = nullptr;
    // Reads the TEB's self field through %fs; this gives the TEB only on a thread that has
    // entered.
    __asm__ volatile("movl %%fs:0x18, %0" : "=r"(teb));
    return teb;
}

win::DWORD& LastErrorValue() {
    return Field<win::DWORD>(CurrentTeb(), TebLastErrorValue);
}

void*& TlsSlot(std::uint8_t* teb, win::DWORD index) {
    // Indexes 0 to 63 sit inside the TEB. Higher ones go to expansion[index - 64], so index 70 is
    // expansion[6], and 1,024 entries reach index 1,087.
    if (index < TebTlsSlotCount) {
        return reinterpret_cast<void**>(teb + TebTlsSlots)[index];
    }
    void**& expansion = Field<void**>(teb, TebTlsExpansionSlots);
    if (expansion == nullptr) {
        // calloc zeroes the array, so unset expansion slots read as null. The array can be made
        // for another thread's TEB when the call comes through ForEachTeb.
        expansion = static_cast<void**>(std::calloc(1024, sizeof(void*)));
        if (expansion == nullptr) {
            StopRun("cannot allocate a thread's TLS expansion slots");
        }
    }
    return expansion[index - TebTlsSlotCount];
}

void**& ThreadLocalStoragePointer() {
    return Field<void**>(CurrentTeb(), TebThreadLocalStoragePointer);
}

void ForEachTeb(const std::function<void(std::uint8_t*)>& visit) {
    // tebsGuard is held while visit runs, so a thread that enters waits until the visit ends.
    const std::lock_guard lock(tebsGuard);
    for (std::uint8_t* const teb : tebs) {
        visit(teb);
    }
}

std::uint16_t X87ControlWord() {
    std::uint16_t word = 0;
    // Stores the live control word, so a caller can compare it with WindowsX87ControlWord.
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

}  // namespace pe
