#pragma once

#include <cstddef>
#include <cstdint>

#include "memory/protection_change.h"
#include "platform/memory.h"

namespace patch {

// Makes a region of memory writable and executable for one access and puts its protection
// back afterwards. A zero length does nothing at all. When the protection cannot be changed
// nothing is put back, and lifted() tells the access so.
class protection_guard {
public:
    protection_guard(std::uintptr_t start, std::size_t length)
        : start(start),
          length(length),
          active(length != 0 && patch::lift_protection(start, length, previous)) {}

    ~protection_guard() {
        if (active) {
            patch::restore_protection(start, length, previous);
        }
    }

    [[nodiscard]] bool lifted() const { return active; }

    protection_guard(const protection_guard&) = delete;
    protection_guard& operator=(const protection_guard&) = delete;

private:
    std::uintptr_t start;
    std::size_t length;
    platform::protection previous = 0;
    bool active;
};

}  // namespace patch
