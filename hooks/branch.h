#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "memory/memory_access.h"
#include "platform/memory.h"

namespace patch {

// Whether a 32-bit displacement field at `field` can express a branch to `target`. Always
// true on 32-bit x86, where addresses wrap; on x86_64 the target must lie within 2 GiB.
[[nodiscard]] inline bool displacement_reaches(std::uintptr_t field, std::uintptr_t target) {
    const auto displacement = static_cast<std::intptr_t>(target - field - 4);
    return displacement == static_cast<std::int32_t>(displacement);
}

// The 32-bit displacement that a field at `field` holds for a branch to `target`, counted from
// the end of the field (the end of the instruction for a 5-byte call or jump whose field is its
// address + 1).
[[nodiscard]] inline std::uint32_t displacement_to(std::uintptr_t field, std::uintptr_t target) {
    return static_cast<std::uint32_t>(target - field - 4);
}

// Stores at `field` the displacement of a branch to `target`; false when it could not be
// written.
[[nodiscard]] inline bool write_displacement(std::uintptr_t field, std::uintptr_t target,
                                             bool unprotect) {
    return write_value(field, displacement_to(field, target), unprotect);
}

// A branch instruction the decoder knows: where it leads, whether it is a call (or a jump),
// and how many bytes it takes.
struct branch {
    std::uintptr_t target;
    bool is_call;
    std::size_t length;
};

// Decodes the branch at `address`: E8 (call) and E9 (jump) with a signed 32-bit displacement,
// 5 bytes; FF 15 (call) and FF 25 (jump) through a pointer slot, 6 bytes, whose 32-bit field
// is the slot's absolute address on 32-bit x86 and its distance from the instruction's end on
// x86_64, as the processor reads it. Any other instruction, or a slot that cannot be read,
// gives nothing. Each read of the instruction lifts the protection of only the bytes it reads.
[[nodiscard]] inline std::optional<branch> decode_branch(std::uintptr_t address, bool unprotect) {
    const auto opcode = read_value<std::uint8_t>(address, unprotect);
    if (opcode == 0xE8 || opcode == 0xE9) {
        const auto displacement =
            static_cast<std::int32_t>(read_value<std::uint32_t>(address + 1, unprotect));
        return branch{address + 5 + static_cast<std::uintptr_t>(displacement), opcode == 0xE8, 5};
    }
    if (opcode == 0xFF) {
        const auto form = read_value<std::uint8_t>(address + 1, unprotect);
        if (form == 0x15 || form == 0x25) {
            const std::uint32_t field = read_value<std::uint32_t>(address + 2, unprotect);
            const std::uintptr_t slot =
                sizeof(std::uintptr_t) == 4
                    ? field
                    : address + 6 + static_cast<std::uintptr_t>(static_cast<std::int32_t>(field));
            std::uintptr_t target;
            if (!platform::is_readable(slot, sizeof target)) {
                return std::nullopt;
            }
            std::memcpy(&target, reinterpret_cast<const void*>(slot), sizeof target);
            return branch{target, form == 0x15, 6};
        }
    }
    return std::nullopt;
}

// Where the branch instruction at `address` leads; null (0) for anything decode_branch does not
// know, as the hook layer's interface has it. The library's own code asks decode_branch.
[[nodiscard]] inline std::uintptr_t branch_target(std::uintptr_t address, bool unprotect) {
    const std::optional<branch> found = decode_branch(address, unprotect);
    return found ? found->target : 0;
}

}  // namespace patch
