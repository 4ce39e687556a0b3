// Slim reader/writer locks and condition variables, in the caller's own pointer-sized words.
// A lock's word is 0 when free, the owner's thread id times two plus one when held exclusively,
// and the number of shared holders times two when held shared.
//
// A condition variable's word counts its wakes: a wait lasts until the count moves on.
//
// Left out: a wait that sleeps (a contended acquire, and a wait on a condition variable, yield
// until the lock is free or the variable woken), waits with a timeout or on a lock held shared
// (both stop the run), and WakeConditionVariable.
#include <sched.h>
#include <unistd.h>

#include <atomic>

#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/vanished_threads.h"

namespace standin {

namespace {

std::atomic_ref<std::uintptr_t> Word(SRWLOCK* lock) {
    return std::atomic_ref<std::uintptr_t>(lock->Ptr);
}

std::uintptr_t MineExclusively() {
    return static_cast<std::uintptr_t>(::gettid()) * 2 + 1;
}

}  // namespace

void VELMORANT_STAND_IN AcquireSRWLockExclusive(SRWLOCK* lock) {
    pe::StopIfThreadsVanished("AcquireSRWLockExclusive");
    const std::uintptr_t mine = MineExclusively();
    for (std::uintptr_t expected = 0; !Word(lock).compare_exchange_weak(expected, mine);
         expected = 0) {
        if (expected == mine) {
            pe::StopRun("AcquireSRWLockExclusive by the thread that holds the lock");
        }
        ::sched_yield();
    }
}

void VELMORANT_STAND_IN ReleaseSRWLockExclusive(SRWLOCK* lock) {
    std::uintptr_t expected = MineExclusively();
    if (!Word(lock).compare_exchange_strong(expected, 0)) {
        pe::StopRun("ReleaseSRWLockExclusive by a thread that does not hold the lock");
    }
}

void VELMORANT_STAND_IN AcquireSRWLockShared(SRWLOCK* lock) {
    pe::StopIfThreadsVanished("AcquireSRWLockShared");
    std::uintptr_t seen = Word(lock).load();
    while ((seen & 1) != 0 || !Word(lock).compare_exchange_weak(seen, seen + 2)) {
        if (seen == MineExclusively()) {
            pe::StopRun("AcquireSRWLockShared by the thread that holds the lock exclusively");
        }
        if ((seen & 1) != 0) {
            ::sched_yield();
            seen = Word(lock).load();
        }
    }
}

void VELMORANT_STAND_IN ReleaseSRWLockShared(SRWLOCK* lock) {
    std::uintptr_t seen = Word(lock).load();
    do {
        if (seen == 0 || (seen & 1) != 0) {
            pe::StopRun("ReleaseSRWLockShared of a lock not held shared");
        }
    } while (!Word(lock).compare_exchange_weak(seen, seen - 2));
}

void VELMORANT_STAND_IN WakeAllConditionVariable(CONDITION_VARIABLE* variable) {
    std::atomic_ref<std::uintptr_t>(variable->Ptr).fetch_add(1);
}

BOOL VELMORANT_STAND_IN SleepConditionVariableSRW(CONDITION_VARIABLE* variable, SRWLOCK* lock,
                                                  DWORD milliseconds, ULONG flags) {
    if (milliseconds != INFINITE || flags != 0) {
        pe::StopRun("SleepConditionVariableSRW with a timeout or on a lock held shared");
    }
    const std::atomic_ref<std::uintptr_t> wakes(variable->Ptr);
    const std::uintptr_t seen = wakes.load();
    ReleaseSRWLockExclusive(lock);
    while (wakes.load() == seen) {
        pe::StopIfThreadsVanished("SleepConditionVariableSRW");
        ::sched_yield();
    }
    AcquireSRWLockExclusive(lock);
    return TRUE;
}

}  // namespace standin
