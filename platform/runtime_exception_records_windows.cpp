// Each thread's exception records for the C++ runtime that the Windows library carries
// statically (the exceptions it has caught and not finished with, and how many it has thrown
// and not caught yet), in place of the runtime's own. The runtime keeps them in emulated
// thread-local storage, which on a thread's first throw creates a thread-specific key and
// allocates the thread's block, and calls abort() when either fails: the first exception the
// library throws when memory has run out (a settings load that cannot get memory, the very
// failure the library means to survive), or when the host has no TLS index left, would end
// the game. Here the records live in a table in this image, found by thread id: a throw needs
// no memory and no TLS index. Defined here, the runtime's own definitions are never linked in.
#if defined(_WIN32)

#include <cxxabi.h>
#include <windows.h>

#include <array>
#include <atomic>

#include "platform/exception_records.h"

// The runtime's layout of one thread's records.
struct __cxxabiv1::__cxa_eh_globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {

struct Entry {
    std::atomic<DWORD> thread{0};  // 0: free (Windows gives no thread the id 0)
    __cxxabiv1::__cxa_eh_globals records{};
};

// Only threads that run the library's code throw in it, and each holds an entry only while it
// handles an exception. Should more than this many handle one at once, the rest wait for an
// entry: records shared by two threads handling exceptions at once would lose both.
constexpr std::size_t Capacity = 64;
std::array<Entry, Capacity> entries;
// What a thread without an entry reads: it handles no exception. It writes none: every throw
// starts with the allocation of its exception, which gives the thread an entry first.
__cxxabiv1::__cxa_eh_globals idle{};

Entry* EntryOf(DWORD thread) {
    for (Entry& entry : entries) {
        if (entry.thread.load(std::memory_order_acquire) == thread) {
            return &entry;
        }
    }
    return nullptr;
}

__cxxabiv1::__cxa_eh_globals* RecordsOfThisThread() {
    Entry* const entry = EntryOf(::GetCurrentThreadId());
    return entry != nullptr ? &entry->records : &idle;
}

}  // namespace

namespace __cxxabiv1 {

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept {
    return RecordsOfThisThread();
}

extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept {
    return RecordsOfThisThread();
}

}  // namespace __cxxabiv1

namespace platform {

void hold_exception_records() {
    const DWORD self = ::GetCurrentThreadId();
    if (EntryOf(self) != nullptr) {
        return;
    }
    for (;;) {
        for (Entry& entry : entries) {
            DWORD vacant = 0;
            if (entry.thread.compare_exchange_strong(vacant, self, std::memory_order_acq_rel)) {
                entry.records = {};
                return;
            }
        }
        // Every entry's thread is handling an exception, and soon done with it.
        ::Sleep(1);
    }
}

void release_exception_records_when_idle() {
    Entry* const entry = EntryOf(::GetCurrentThreadId());
    if (entry != nullptr && entry->records.caughtExceptions == nullptr &&
        entry->records.uncaughtExceptions == 0) {
        entry->thread.store(0, std::memory_order_release);
    }
}

void release_exception_records() {
    if (Entry* const entry = EntryOf(::GetCurrentThreadId())) {
        entry->thread.store(0, std::memory_order_release);
    }
}

}  // namespace platform

#endif
