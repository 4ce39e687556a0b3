#pragma once

#include <cstddef>

// Where the msvcrt heap stand-in gets its blocks: from the C library's heap, or, when the PE
// host places memory above 2 GiB, from pages of their own there.
namespace standin {

// `size` bytes, zeroed when asked; null when there are none.
void* TakeHeapBytes(std::size_t size, bool zeroed);
// Gives back what TakeHeapBytes answered for the same size.
void GiveHeapBytes(void* bytes, std::size_t size);

}  // namespace standin
