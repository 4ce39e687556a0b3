/*
 * Answers is_readable and is_writable on POSIX by walking the listed mappings over the range, each
 * of which must carry the asked protection bits; an unmapped byte or an unreadable list means
 * false.
 */
#if !defined(_WIN32)

#include <sys/mman.h>

#include <limits>

#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {
namespace {

// Whether every mapping over the range carries all of `protection`; an unmapped byte fails.
bool every_mapping_allows(std::uintptr_t start, std::size_t length, int protection) {
    if (length == 0) {
        return true;
    }
    // Refuses a range that would run past the top of the address space before start + length is
    // formed.
    if (length > std::numeric_limits<std::uintptr_t>::max() - start) {
        return false;
    }
    bool allowed = true;
    const bool covered = posix::for_each_mapping_covering(
        start, std::uint64_t{start} + length, [&](const posix::mapping& mapping) {
            allowed = allowed && (mapping.protection & protection) == protection;
        });
    return covered && allowed;
}

}  // namespace

bool is_readable(std::uintptr_t start, std::size_t length) noexcept {
    return every_mapping_allows(start, length, PROT_READ);
}

bool is_writable(std::uintptr_t start, std::size_t length) noexcept {
    return every_mapping_allows(start, length, PROT_WRITE);
}

}  // namespace platform

#endif
