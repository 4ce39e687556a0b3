// Critical sections: recursive locks owned by a thread, in the caller's own 24-byte structure.
//
// Left out: spin counts, the debug information Windows hangs off each section, and a wait that
// sleeps (a contended Enter yields until the owner leaves).
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

#include "pe/run_stop.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"

namespace standin {

namespace {

std::mutex guard;
std::set<const CRITICAL_SECTION*> initialised;

std::atomic_ref<HANDLE> Owner(CRITICAL_SECTION* section) {
    return std::atomic_ref<HANDLE>(section->OwningThread);
}

HANDLE Me() {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(::gettid()));
}

bool TakeIfFree(CRITICAL_SECTION* section) {
    HANDLE expected = nullptr;
    return Owner(section).compare_exchange_strong(expected, Me());
}

}  // namespace

std::size_t CriticalSectionsInUse() {
    const std::lock_guard lock(guard);
    return initialised.size();
}

void VELMORANT_STAND_IN InitializeCriticalSection(CRITICAL_SECTION* section) {
    *section = CRITICAL_SECTION{};
    section->LockCount = -1;
    const std::lock_guard lock(guard);
    initialised.insert(section);
}

BOOL VELMORANT_STAND_IN TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (Owner(section).load() == Me()) {
        ++section->RecursionCount;
        return TRUE;
    }
    if (!TakeIfFree(section)) {
        return FALSE;
    }
    section->RecursionCount = 1;
    section->LockCount = 0;
    return TRUE;
}

void VELMORANT_STAND_IN EnterCriticalSection(CRITICAL_SECTION* section) {
    while (!TryEnterCriticalSection(section)) {
        ::sched_yield();
    }
}

void VELMORANT_STAND_IN LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (Owner(section).load() != Me() || section->RecursionCount <= 0) {
        pe::StopRun("LeaveCriticalSection by a thread that does not own the section");
    }
    if (--section->RecursionCount == 0) {
        section->LockCount = -1;
        Owner(section).store(nullptr);
    }
}

void VELMORANT_STAND_IN DeleteCriticalSection(CRITICAL_SECTION* section) {
    const std::lock_guard lock(guard);
    initialised.erase(section);
}

}  // namespace standin
