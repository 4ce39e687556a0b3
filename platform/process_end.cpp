/*
 * Keeps one atomic, process-wide flag that note_process_ending sets and process_ending reads;
 * nothing clears it.
 */
#include "platform/process_end.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> ending{false};

}  // namespace

bool process_ending() {
    return ending.load(std::memory_order_relaxed);
}

void note_process_ending() {
    ending.store(true, std::memory_order_relaxed);
}

}  // namespace platform
