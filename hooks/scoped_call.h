#pragma once

#include <cstdint>

#include "hooks/branch.h"
#include "hooks/scoped_basic.h"

namespace patch {

// A 5-byte call instruction rewritten to call another routine, written back when reverted.
class scoped_call : public scoped_basic<5> {
public:
    // Makes the call or jump at `site` a call of `target` and returns where it led before.
    // A site that holds no branch the decoder knows, or (on x86_64) a target out of a 32-bit
    // displacement's reach, is left untouched and gives 0: rewriting it would lose or
    // misdirect the host's own call.
    std::uintptr_t redirect_call(std::uintptr_t site, std::uintptr_t target, bool unprotect) {
        const std::uintptr_t previous = branch_target(site, unprotect);
        if (previous == 0 || !displacement_reaches(site + 1, target)) {
            return 0;
        }
        capture(site, 5, unprotect);
        write_value<std::uint8_t>(site, 0xE8, unprotect);
        write_displacement(site + 1, target, unprotect);
        return previous;
    }
};

}  // namespace patch
