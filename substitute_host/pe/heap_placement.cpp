/*
 * Both calls read the same placement flag, so a block must be given back before that flag changes.
 * `size` matters only to munmap for high pages.
 */
#include "pe/heap_placement.h"

#include <sys/mman.h>

#include <cstdlib>

#include "pe/high_placement.h"

namespace standin {

void* TakeHeapBytes(std::size_t size, bool zeroed) {
    if (pe::PlacedAboveTwoGiB()) {
        return pe::MapAboveTwoGiB(size);
    }
    return zeroed ? std::calloc(1, size) : std::malloc(size);
}

void GiveHeapBytes(void* bytes, std::size_t size) {
    if (pe::PlacedAboveTwoGiB()) {
        ::munmap(bytes, size);
    } else {
        std::free(bytes);
    }
}

}  // namespace standin
