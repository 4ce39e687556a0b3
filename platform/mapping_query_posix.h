#pragma once

#if !defined(_WIN32)

#include <cstddef>
#include <cstdint>

#include "platform/mappings_posix.h"

// Asking the kernel about one mapping at a time, through an open /proc/self/maps, in place of
// reading and parsing the whole list: Linux 6.11 and later answer it. Earlier kernels, and
// qemu-user's emulated list, refuse the request, and the memory services read the list instead.
namespace platform::posix {

enum class query_answer {
    found,        // `found` holds the mapping (and `name` its name, where one was asked for)
    none,         // no mapping holds the address or lies above it
    not_answered  // the kernel does not answer such questions, or could not answer this one
};

// The mapping that holds `address`, or else the lowest one above it; with `shared_only`, the
// same among shared mappings only. When `name` is not null, the mapping's name as the list
// shows it (a file's path, with " (deleted)" after a file that has none) is stored there,
// ended by a NUL, and `name_size` must be the room it has; a name that does not fit is not
// answered.
query_answer query_mapping(int maps_file, std::uint64_t address, bool shared_only, mapping& found,
                           char* name = nullptr, std::size_t name_size = 0);

}  // namespace platform::posix

#endif
