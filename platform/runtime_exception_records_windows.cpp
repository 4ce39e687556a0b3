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

// Only threads that run the library's code throw in it: the game's threads that pass its
// hooked sites and the one that loads it. Should more than this many do so at once, the rest
// share one entry, which stays right as long as they do not handle exceptions at the same time.
constexpr std::size_t Capacity = 64;
std::array<Entry, Capacity> entries;
__cxxabiv1::__cxa_eh_globals shared{};

__cxxabiv1::__cxa_eh_globals* RecordsOfThisThread() {
    const DWORD self = ::GetCurrentThreadId();
    for (Entry& entry : entries) {
        if (entry.thread.load(std::memory_order_acquire) == self) {
            return &entry.records;
        }
    }
    for (Entry& entry : entries) {
        DWORD vacant = 0;
        if (entry.thread.compare_exchange_strong(vacant, self, std::memory_order_acq_rel)) {
            entry.records = {};
            return &entry.records;
        }
    }
    return &shared;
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

void release_exception_records() {
    const DWORD self = ::GetCurrentThreadId();
    for (Entry& entry : entries) {
        if (entry.thread.load(std::memory_order_acquire) == self) {
            entry.thread.store(0, std::memory_order_release);
            return;
        }
    }
}

}  // namespace platform

#endif
