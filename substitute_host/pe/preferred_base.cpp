/*
 * Reserves one inaccessible page at an image's preferred base, so that a later load cannot map the
 * image there and has to relocate it.
 */
#include "pe/preferred_base.h"

#include <sys/mman.h>

#include "pe/run_stop.h"

namespace pe {

void TakePreferredBase(const std::string& path, ImageKind kind) {
    std::uint64_t base = 0;
    try {
        base = ReadImageFile(path, kind).headers.imageBase;
    } catch (const ImageRefused& refusal) {
        StopRun(path + ": " + refusal.what());
    }
    void* const wanted = reinterpret_cast<void*>(static_cast<std::uintptr_t>(base));
    // Without MAP_FIXED, the address is only a hint, so any other result means the base could not
    // be taken.
    if (::mmap(wanted, 0x1000, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != wanted) {
        StopRun("cannot take the preferred base of " + path + " for --base-taken");
    }
}

}  // namespace pe
