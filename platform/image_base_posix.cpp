/*
 * Finds where the main program's image starts by asking the loader for the segments it has loaded.
 */
#if !defined(_WIN32)

#include <link.h>
#include <unistd.h>

#include <limits>

#include "platform/memory.h"

namespace platform {

// The loader lists the main program first; its lowest loadable segment is where its image starts.
std::uintptr_t main_image_base() {
    std::uintptr_t base = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info* object, std::size_t, void* result) {
            std::uintptr_t lowest = std::numeric_limits<std::uintptr_t>::max();
            for (ElfW(Half) index = 0; index < object->dlpi_phnum; ++index) {
                const ElfW(Phdr)& segment = object->dlpi_phdr[index];
                if (segment.p_type == PT_LOAD) {
                    const std::uintptr_t address = object->dlpi_addr + segment.p_vaddr;
                    lowest = address < lowest ? address : lowest;
                }
            }
            // The lowest load address is rounded down to a page: 0x400123 with 4096-byte pages
            // gives 0x400000. Returning 1 stops the walk after the first object.
            const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
            *static_cast<std::uintptr_t*>(result) = lowest / page * page;
            return 1;
        },
        &base);
    return base;
}

}  // namespace platform

#endif
