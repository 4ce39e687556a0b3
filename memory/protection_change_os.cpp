/*
 * Links the operating system's protection changes: each call passes its arguments unchanged to the
 * platform function of the same name.
 */
#include "memory/protection_change.h"

namespace patch {

std::optional<platform::protection> lift_protection(std::uintptr_t start, std::size_t length) {
    return platform::lift_protection(start, length);
}

void restore_protection(std::uintptr_t start, std::size_t length, platform::protection previous) {
    platform::restore_protection(start, length, previous);
}

}  // namespace patch
