#if defined(_WIN32)

#include <windows.h>

#include <limits>

#include "support/mapped_region.h"

std::size_t mapped_region::granularity() {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    return system.dwAllocationGranularity;
}

// Sizes are rounded to the allocation granularity rather than the page, since a reservation
// takes the rest of its 64 KiB block anyway.
mapped_region::mapped_region(std::uintptr_t address, std::size_t size) {
    const std::size_t unit = granularity();
    // Asked for address zero, VirtualAlloc would choose one itself.
    if (address == 0 || size == 0 || size > std::numeric_limits<std::size_t>::max() - unit ||
        address % unit != 0) {
        return;
    }
    const std::size_t rounded = (size + unit - 1) / unit * unit;
    if (::VirtualAlloc(reinterpret_cast<LPVOID>(address), rounded, MEM_RESERVE | MEM_COMMIT,
                       PAGE_EXECUTE_READWRITE) == nullptr) {
        return;
    }
    start = address;
    length = rounded;
}

bool mapped_region::make_read_execute() {
    DWORD old = 0;
    return valid() &&
           ::VirtualProtect(reinterpret_cast<LPVOID>(start), length, PAGE_EXECUTE_READ, &old);
}

bool mapped_region::make_writable() {
    DWORD old = 0;
    return valid() &&
           ::VirtualProtect(reinterpret_cast<LPVOID>(start), length, PAGE_EXECUTE_READWRITE, &old);
}

void mapped_region::release() {
    if (valid()) {
        ::VirtualFree(reinterpret_cast<LPVOID>(start), 0, MEM_RELEASE);
    }
    start = 0;
    length = 0;
}

#endif
