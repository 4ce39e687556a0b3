#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/mapped_region.h"

// Memory and code of a test's own, near this program's code.

// Writes `mov eax, value; ret`, the same six bytes on x86 and x86_64.
inline void write_returning(std::uintptr_t address, std::int32_t value) {
    auto* const code = reinterpret_cast<std::uint8_t*>(address);
    code[0] = 0xB8;
    std::memcpy(code + 1, &value, sizeof value);
    code[5] = 0xC3;
}

inline int run(std::uintptr_t address) {
    return reinterpret_cast<int (*)()>(address)();
}

inline std::uintptr_t code_of_this_test() {
    return reinterpret_cast<std::uintptr_t>(&run);
}

inline mapped_region somewhere(std::size_t size) {
    return mapped_region::near(code_of_this_test(), size, std::uintptr_t{1} << 30);
}

// The unit mapped_region rounds to: a page on Linux, 64 KiB on Windows.
inline std::size_t mapping_unit() {
    return somewhere(1).size();
}

// `size` bytes of address space that nothing holds: mapped, then let go.
inline std::uintptr_t unmapped_address(std::size_t size) {
    return somewhere(size).base();
}
