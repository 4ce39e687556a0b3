/*
 * Answers whether every byte of [start, start + length) lies in mappings that allow writing,
 * checked against one fresh read of the whole mapping list.
 */
#if !defined(_WIN32)

#include <sys/mman.h>

#include <algorithm>
#include <limits>

#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {

bool is_writable(std::uintptr_t start, std::size_t length) {
    if (length == 0) {
        return true;
    }
    // A range that would wrap past the top of the address space is never writable.
    if (length > std::numeric_limits<std::uintptr_t>::max() - start) {
        return false;
    }
    const auto all = posix::read_mappings();
    if (!all) {
        return false;
    }
    const auto covering = posix::mappings_covering(*all, start, std::uint64_t{start} + length);
    return covering && std::all_of(covering->begin(), covering->end(), [](const auto& mapping) {
               return (mapping.protection & PROT_WRITE) != 0;
           });
}

}  // namespace platform

#endif
