#pragma once

#if !defined(_WIN32)

#include <cstdint>
#include <optional>

#include "platform/mappings_posix.h"

// Asking the kernel about one mapping at a time, through an open /proc/self/maps, in place of
// reading and parsing the whole list: Linux 6.11 and later answer it. Earlier kernels, and
// qemu-user's emulated list, refuse the request, and the memory services read the list instead.
namespace platform::posix {

struct query_answer {
    // False when the kernel does not answer such questions, or could not answer this one.
    bool answered;
    // Nothing when no mapping holds the address or lies above it.
    std::optional<mapping> found;
};

// The mapping that holds `address`, or else the lowest one above it.
[[nodiscard]] query_answer query_mapping(int maps_file, std::uint64_t address);

}  // namespace platform::posix

#endif
