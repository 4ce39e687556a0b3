// msvcrt's start-up table walker, its numbered internal locks and each thread's errno.
//
// Left out: _initterm_e's error results (not imported), and locks beyond msvcrt's 36.
#include <array>
#include <mutex>

#include "pe/run_stop.h"
#include "pe/stand_ins.h"

namespace standin {

namespace {

constexpr int RuntimeLocks = 36;
std::array<std::recursive_mutex, RuntimeLocks> locks;
thread_local int errorNumber = 0;

std::recursive_mutex& Lock(int lock) {
    if (lock < 0 || lock >= RuntimeLocks) {
        pe::StopRun("msvcrt lock " + std::to_string(lock) + " does not exist");
    }
    return locks[static_cast<std::size_t>(lock)];
}

}  // namespace

void VELMORANT_CRT_STAND_IN _initterm(InitRoutine* begin, InitRoutine* end) {
    for (InitRoutine* entry = begin; entry < end; ++entry) {
        if (*entry != nullptr) {
            (*entry)();
        }
    }
}

void VELMORANT_CRT_STAND_IN _lock(int lock) {
    Lock(lock).lock();
}

void VELMORANT_CRT_STAND_IN _unlock(int lock) {
    Lock(lock).unlock();
}

int* VELMORANT_CRT_STAND_IN _errno() {
    return &errorNumber;
}

}  // namespace standin
