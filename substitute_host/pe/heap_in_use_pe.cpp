// In the PE host the heap that matters is the DLL's: what the heap stand-in has handed out and
// not had back, by its own count. The C library's figures would count blocks it keeps in its
// caches after they are freed, which vary with the host's own allocations.
#include "heap_in_use.h"
#include "pe/stand_in_counts.h"

std::size_t HeapInUse() {
    return standin::HeapBytesInUse();
}
