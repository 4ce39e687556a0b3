#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "hooks/branch.h"
#include "hooks/scoped_basic.h"

namespace patch {

// A call or jump instruction of the host rewritten to lead to another routine, written back when
// reverted.
class scoped_call : public scoped_basic<6> {
public:
    // Makes the branch at `site` lead to `target` and returns where it led before. The branch
    // keeps its kind: a call stays a call, so the host's code after it still runs, and a jump
    // stays a jump, so the routine returns to the host's caller. A 6-byte slot branch becomes
    // the 5-byte form followed by a one-byte no-op, and all 6 bytes are kept for the write-back.
    // A site that holds no branch the decoder knows, a target out of a 32-bit displacement's
    // reach (on x86_64), or a site that cannot be written is left as the host had it and gives
    // nothing: rewriting it would lose or misdirect the host's own branch. A branch to address 0
    // is refused too: no routine lies there.
    [[nodiscard]] std::optional<std::uintptr_t> redirect_call(std::uintptr_t site,
                                                              std::uintptr_t target,
                                                              bool unprotect) {
        const std::optional<branch> found = decode_branch(site, unprotect);
        if (!found || found->target == 0 || !displacement_reaches(site + 1, target)) {
            return std::nullopt;
        }
        const std::uint32_t displacement = displacement_to(site + 1, target);
        constexpr std::uint8_t no_op = 0x90;
        const std::array<std::uint8_t, 6> rewritten = {
            found->is_call ? std::uint8_t{0xE8} : std::uint8_t{0xE9},
            static_cast<std::uint8_t>(displacement),
            static_cast<std::uint8_t>(displacement >> 8),
            static_cast<std::uint8_t>(displacement >> 16),
            static_cast<std::uint8_t>(displacement >> 24),
            no_op};
        capture(site, found->length, unprotect);
        if (!write_captured(rewritten)) {
            return std::nullopt;
        }
        return found->target;
    }
};

}  // namespace patch
