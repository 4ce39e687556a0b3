#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The operating system's memory services, as the patch layer and the host binding need them.
// Each function has one implementation per operating system, in a file guarded whole.
namespace platform {

// What a protection change replaced, as lift_protection reports it; only ever handed back to
// restore_protection for the same range.
using protection = std::uint32_t;

// Makes the `length` bytes at `start` readable, writable and executable (every page they
// touch) and returns what restore_protection needs to put back exactly the protection each of
// those pages had; nothing, changing nothing, when it cannot.
[[nodiscard]] std::optional<protection> lift_protection(std::uintptr_t start,
                                                        std::size_t length) noexcept;

// Puts back the protection that lift_protection replaced for the same range.
void restore_protection(std::uintptr_t start, std::size_t length, protection previous) noexcept;

// True when every one of the `length` bytes at `start` lies in committed memory that can be
// read without a fault. A zero length is readable.
[[nodiscard]] bool is_readable(std::uintptr_t start, std::size_t length) noexcept;

// True when every one of the `length` bytes at `start` lies in committed memory that can be
// written as it is, without a protection change and without a fault. A zero length is writable.
[[nodiscard]] bool is_writable(std::uintptr_t start, std::size_t length) noexcept;

// The base address of the main program's image: the module handle of the executable on
// Windows, the lowest address the main executable is mapped at elsewhere.
[[nodiscard]] std::uintptr_t main_image_base();

}  // namespace platform
