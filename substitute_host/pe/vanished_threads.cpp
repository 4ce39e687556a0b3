/*
 * A process-wide flag that ThreadsVanish sets and nothing clears; every later
 * StopIfThreadsVanished call stops the run.
 */
#include "pe/vanished_threads.h"

#include <atomic>
#include <string>

#include "pe/run_stop.h"

namespace pe {

namespace {

std::atomic<bool> vanished{false};

}  // namespace

void ThreadsVanish() {
    vanished = true;
}

void StopIfThreadsVanished(const char* what) {
    if (vanished) {
        StopRun(std::string(what) +
                " while the process ends: the lock may be held by a thread "
                "that is gone");
    }
}

}  // namespace pe
