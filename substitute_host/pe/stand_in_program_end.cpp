// msvcrt's end of a program: the routines registered with _onexit (atexit's), last registered
// first, once only, run by _cexit or by exit; exit then ends the process with its status, after
// what the host does last (Windows' ExitProcess detaching the program's modules).
//
// Left out: _exit, _c_exit and the locks of the exit table (a program here exits on one thread).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include "pe/stand_ins.h"

namespace standin {

namespace {

std::mutex guard;
std::vector<ExitRoutine> exitRoutines;
void (*processEnding)() = nullptr;

void RunExitRoutines() {
    for (;;) {
        ExitRoutine routine = nullptr;
        {
            const std::lock_guard lock(guard);
            if (exitRoutines.empty()) {
                return;
            }
            routine = exitRoutines.back();
            exitRoutines.pop_back();
        }
        routine();
    }
}

}  // namespace

ExitRoutine VELMORANT_CRT_STAND_IN _onexit(ExitRoutine routine) {
    const std::lock_guard lock(guard);
    exitRoutines.push_back(routine);
    return routine;
}

void VELMORANT_CRT_STAND_IN _cexit() {
    RunExitRoutines();
}

void AtProcessEnd(void (*ending)()) {
    processEnding = ending;
}

void VELMORANT_CRT_STAND_IN exit(int status) {
    RunExitRoutines();
    if (processEnding != nullptr) {
        processEnding();
    }
    std::cout.flush();
    std::fflush(nullptr);
    // The host's own static destructors have nothing of the program's to do.
    ::_exit(status);
}

}  // namespace standin
