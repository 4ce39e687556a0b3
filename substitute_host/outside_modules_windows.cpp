#if defined(_WIN32)

#include <windows.h>

#include <stdexcept>

#include "outside_modules.h"

std::uintptr_t PageOutsideModules() {
    // Below 2 GiB, so that a call from the game's image reaches it.
    for (std::uintptr_t wanted = 0x60000000; wanted <= 0x70000000; wanted += 0x01000000) {
        if (void* page = ::VirtualAlloc(reinterpret_cast<void*>(wanted), 0x1000,
                                        MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE)) {
            return reinterpret_cast<std::uintptr_t>(page);
        }
    }
    throw std::runtime_error("no page free outside the modules below 2 GiB");
}

#endif
