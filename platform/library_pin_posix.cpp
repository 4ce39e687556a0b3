#if !defined(_WIN32)

#include <dlfcn.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "platform/library_pin.h"

namespace platform {

namespace {

// The system call that seals mappings (Linux 6.10 and later; the C library of Debian 12 does not
// name it). Its number is the same on x86_64 and i386.
constexpr long seal_call = 462;
constexpr std::uintptr_t page = 0x1000;

struct segment_span {
    std::uintptr_t start;
    std::uintptr_t end;
};

segment_span span_of(const dl_phdr_info& object, const ElfW(Phdr) & segment) {
    const std::uintptr_t start = object.dlpi_addr + segment.p_vaddr;
    return {start & ~(page - 1), (start + segment.p_memsz + page - 1) & ~(page - 1)};
}

// Whether `object` holds this code; if so, seals each of its loaded segments. `sealed` says
// whether every seal held.
int seal_this_object(dl_phdr_info* object, std::size_t, void* sealed) {
    const auto here = reinterpret_cast<std::uintptr_t>(&seal_this_object);
    bool holds_here = false;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const segment_span span = span_of(*object, object->dlpi_phdr[i]);
        holds_here = holds_here || (object->dlpi_phdr[i].p_type == PT_LOAD && span.start <= here &&
                                    here < span.end);
    }
    if (!holds_here) {
        return 0;
    }
    bool all = true;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        if (object->dlpi_phdr[i].p_type == PT_LOAD) {
            const segment_span span = span_of(*object, object->dlpi_phdr[i]);
            all = ::syscall(seal_call, span.start, span.end - span.start, 0) == 0 && all;
        }
    }
    *static_cast<bool*>(sealed) = all;
    return 1;
}

}  // namespace

// A reopen with RTLD_NODELETE keeps a library that is not being unloaded. From the library's
// own destructors it comes too late: glibc (2.36) chose what to unmap before running them, and
// unmaps the library all the same. Sealed mappings cannot be unmapped, so the library's
// segments are sealed as well: that unmapping fails, and the code and data stay where they are.
bool keep_this_library_loaded() {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&keep_this_library_loaded), &self) == 0) {
        return false;
    }
    const bool reopened =
        ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    bool sealed = false;
    ::dl_iterate_phdr(&seal_this_object, &sealed);
    return reopened && sealed;
}

}  // namespace platform

#endif
