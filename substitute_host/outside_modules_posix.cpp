#if !defined(_WIN32)

#include <sys/mman.h>

#include <stdexcept>

#include "outside_modules.h"

std::uintptr_t PageOutsideModules() {
    // Above this program's own code and below 2 GiB, so that a call from the game's image
    // reaches it.
    for (std::uintptr_t wanted = 0x60000000; wanted <= 0x70000000; wanted += 0x01000000) {
        void* page =
            ::mmap(reinterpret_cast<void*>(wanted), 0x1000, PROT_READ | PROT_WRITE | PROT_EXEC,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (page != MAP_FAILED) {
            return reinterpret_cast<std::uintptr_t>(page);
        }
    }
    throw std::runtime_error("no page free outside the modules below 2 GiB");
}

#endif
