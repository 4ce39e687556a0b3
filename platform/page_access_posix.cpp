#if !defined(_WIN32)

#include <sys/mman.h>

#include <algorithm>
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
    if (length > std::numeric_limits<std::uintptr_t>::max() - start) {
        return false;
    }
    const std::uint64_t end = std::uint64_t{start} + length;
    const auto allows = [protection](const posix::mapping& mapping) {
        return (mapping.protection & protection) == protection;
    };
    const shared_memory_reading reading;
    if (const auto covering = posix::mappings_covering_now(start, end)) {
        return std::all_of(covering->begin(), covering->end(), allows);
    }
    // Out of memory the mappings cannot be learnt, but one that holds the whole range can still
    // be asked for.
    const auto sole = posix::sole_mapping_holding(start, end);
    return sole && allows(*sole);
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
