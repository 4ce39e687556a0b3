#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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
          previous(length != 0 ? patch::lift_protection(start, length) : std::nullopt) {}

    ~protection_guard() {
        if (previous) {
            patch::restore_protection(start, length, *previous);
        }
    }

    [[nodiscard]] bool lifted() const { return previous.has_value(); }

    protection_guard(const protection_guard&) = delete;
    protection_guard& operator=(const protection_guard&) = delete;

private:
    std::uintptr_t start;
    std::size_t length;
    std::optional<platform::protection> previous;  // what to put back; nothing when not lifted
};

}  // namespace patch
