#if !defined(_WIN32)

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "support/mapped_region.h"

namespace {
constexpr int everything = PROT_READ | PROT_WRITE | PROT_EXEC;
constexpr int private_memory = MAP_PRIVATE | MAP_ANONYMOUS;
}  // namespace

std::size_t mapped_region::granularity() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

mapped_region::mapped_region(std::uintptr_t address, std::size_t size) {
    const std::size_t unit = granularity();
    if (size == 0 || size > std::numeric_limits<std::size_t>::max() - unit || address % unit != 0) {
        return;
    }
    const std::size_t rounded = (size + unit - 1) / unit * unit;
    void* const wanted = reinterpret_cast<void*>(address);
    void* got = ::mmap(wanted, rounded, everything, private_memory | MAP_FIXED_NOREPLACE, -1, 0);
    // Where the flag is refused outright rather than ignored, a plain hint does as well: the
    // address is checked below either way.
    if (got == MAP_FAILED && errno != EEXIST) {
        got = ::mmap(wanted, rounded, everything, private_memory, -1, 0);
    }
    if (got == MAP_FAILED) {
        return;
    }
    // Kernels before 4.17 and qemu-i386 7.2 take the flag as a mere hint: they map elsewhere,
    // without an error, when the address is taken.
    if (got != wanted) {
        ::munmap(got, rounded);
        return;
    }
    start = address;
    length = rounded;
}

bool mapped_region::make_read_execute() {
    return valid() &&
           ::mprotect(reinterpret_cast<void*>(start), length, PROT_READ | PROT_EXEC) == 0;
}

bool mapped_region::make_writable() {
    return valid() && ::mprotect(reinterpret_cast<void*>(start), length,
                                 PROT_READ | PROT_WRITE | PROT_EXEC) == 0;
}

void mapped_region::release() {
    if (valid()) {
        ::munmap(reinterpret_cast<void*>(start), length);
    }
    start = 0;
    length = 0;
}

#endif
