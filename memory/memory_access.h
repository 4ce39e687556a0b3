#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "memory/protection_guard.h"
#include "platform/memory.h"

// Reads and writes of code memory. With `unprotect` set, exactly the bytes touched are made
// writable for the one access; without it memory is used as found and its protection is never
// touched. Addresses are not checked: they must lie in mapped memory.
//
// When a lift is refused (a process whose policy forbids writable code, say), a read still
// goes ahead, and a write only if the memory is writable as it is: writing to read-only code
// would fault inside the host. A write reports whether it happened.
namespace patch {

namespace detail {

inline bool may_write(const protection_guard& guard, std::uintptr_t destination, std::size_t count,
                      bool unprotect) {
    return !unprotect || guard.lifted() || platform::is_writable(destination, count);
}

}  // namespace detail

[[nodiscard]] inline bool write_bytes(std::uintptr_t destination, const void* source,
                                      std::size_t count, bool unprotect) {
    if (count == 0) {
        return true;
    }
    const protection_guard guard(destination, unprotect ? count : 0);
    if (!detail::may_write(guard, destination, count, unprotect)) {
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(destination), source, count);
    return true;
}

inline void read_bytes(std::uintptr_t source, void* destination, std::size_t count,
                       bool unprotect) {
    const protection_guard guard(source, unprotect ? count : 0);
    if (count != 0) {
        std::memcpy(destination, reinterpret_cast<const void*>(source), count);
    }
}

// Values are 8 or 32 bits wide, stored little-endian as x86 does.
template <typename T>
concept code_value = std::same_as<T, std::uint8_t> || std::same_as<T, std::uint32_t>;

template <code_value T>
[[nodiscard]] T read_value(std::uintptr_t address, bool unprotect) {
    const protection_guard guard(address, unprotect ? sizeof(T) : 0);
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
    return value;
}

template <code_value T>
[[nodiscard]] bool write_value(std::uintptr_t address, T value, bool unprotect) {
    const protection_guard guard(address, unprotect ? sizeof(T) : 0);
    if (!detail::may_write(guard, address, sizeof(T), unprotect)) {
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(T));
    return true;
}

}  // namespace patch
