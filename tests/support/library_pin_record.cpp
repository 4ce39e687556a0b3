/*
 * Stands in for patch::keep_library_loaded with an atomic count of its calls, which
 * library_pins_asked reads.
 */
#include "support/library_pin_record.h"

#include <atomic>

#include "hooks/library_pin.h"

namespace {

std::atomic<int> pins{0};

}  // namespace

int library_pins_asked() {
    return pins;
}

namespace patch {

void keep_library_loaded() {
    ++pins;
}

}  // namespace patch
