#include "memory/protection_change.h"

namespace patch {

bool lift_protection(std::uintptr_t start, std::size_t length, platform::protection& previous) {
    return platform::lift_protection(start, length, previous);
}

void restore_protection(std::uintptr_t start, std::size_t length, platform::protection previous) {
    platform::restore_protection(start, length, previous);
}

}  // namespace patch
