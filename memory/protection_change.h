#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/memory.h"

// The protection changes behind every guarded access. Each program links one definition of
// these: the operating system's (protection_change_os.cpp, target velmorant_protection_os) or a
// recorder of its own, as the tests that watch the changes do.
namespace patch {

// What restore_protection is to put back; nothing when the protection cannot be changed.
[[nodiscard]] std::optional<platform::protection> lift_protection(std::uintptr_t start,
                                                                  std::size_t length);

void restore_protection(std::uintptr_t start, std::size_t length, platform::protection previous);

}  // namespace patch
