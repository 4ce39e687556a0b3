#pragma once

#include <cstdint>
#include <cstring>

#include "hooks/memory_access.h"

namespace patch {

// Whether a 32-bit displacement field at `field` can express a branch to `target`. Always
// true on 32-bit x86, where addresses wrap; on x86_64 the target must lie within 2 GiB.
inline bool displacement_reaches(std::uintptr_t field, std::uintptr_t target) {
    const auto displacement = static_cast<std::intptr_t>(target - field - 4);
    return displacement == static_cast<std::int32_t>(displacement);
}

// Stores at `field` the displacement of a branch to `target`, counted from the end of the
// field (the end of the instruction for a 5-byte call or jump whose field is its address + 1).
inline void write_displacement(std::uintptr_t field, std::uintptr_t target, bool unprotect) {
    write_value(field, static_cast<std::uint32_t>(target - field - 4), unprotect);
}

// Where the branch instruction at `address` leads: E8 and E9 with a signed 32-bit
// displacement, FF 15 and FF 25 through a pointer slot at a 32-bit absolute address. Any other
// instruction gives 0. Each read lifts the protection of only the bytes it reads.
inline std::uintptr_t branch_target(std::uintptr_t address, bool unprotect) {
    const auto opcode = read_value<std::uint8_t>(address, unprotect);
    if (opcode == 0xE8 || opcode == 0xE9) {
        const auto displacement =
            static_cast<std::int32_t>(read_value<std::uint32_t>(address + 1, unprotect));
        return address + 5 + static_cast<std::uintptr_t>(displacement);
    }
    if (opcode == 0xFF) {
        const auto form = read_value<std::uint8_t>(address + 1, unprotect);
        if (form == 0x15 || form == 0x25) {
            const std::uintptr_t slot = read_value<std::uint32_t>(address + 2, unprotect);
            std::uintptr_t target;
            std::memcpy(&target, reinterpret_cast<const void*>(slot), sizeof target);
            return target;
        }
    }
    return 0;
}

}  // namespace patch
