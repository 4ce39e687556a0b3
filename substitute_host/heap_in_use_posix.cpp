/*
 * Answers with glibc's mallinfo2 count of bytes held in allocated blocks.
 */
#if !defined(_WIN32)

#include <malloc.h>

#include "heap_in_use.h"

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

#endif
