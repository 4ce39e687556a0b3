#if defined(_WIN32)

#include <windows.h>

#include <limits>

#include "platform/memory.h"

namespace platform {
namespace {

// Whether every region over the range is committed, unguarded and has a protection that
// `allows`; a free or reserved byte fails.
template <typename Allows>
bool every_region_allows(std::uintptr_t start, std::size_t length, Allows allows) {
    if (length == 0) {
        return true;
    }
    if (length > std::numeric_limits<std::uintptr_t>::max() - start) {
        return false;
    }
    std::uintptr_t at = start;
    std::size_t left = length;
    for (;;) {
        MEMORY_BASIC_INFORMATION region{};
        if (::VirtualQuery(reinterpret_cast<LPCVOID>(at), &region, sizeof region) == 0 ||
            region.State != MEM_COMMIT || (region.Protect & PAGE_GUARD) != 0 ||
            !allows(region.Protect)) {
            return false;
        }
        // Wraps to the right count even for a region that ends at the top of the address space.
        const std::uintptr_t covered =
            reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize - at;
        if (covered >= left) {
            return true;
        }
        at += covered;
        left -= covered;
    }
}

}  // namespace

bool is_readable(std::uintptr_t start, std::size_t length) noexcept {
    return every_region_allows(start, length,
                               [](DWORD protect) { return (protect & PAGE_NOACCESS) == 0; });
}

bool is_writable(std::uintptr_t start, std::size_t length) noexcept {
    constexpr DWORD writable =
        PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return every_region_allows(start, length,
                               [](DWORD protect) { return (protect & writable) != 0; });
}

}  // namespace platform

#endif
