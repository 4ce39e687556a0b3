#pragma once

#include <cstddef>

// A large-address-aware game may have its DLLs and its heap above 2 GiB. Once asked to, the
// PE host maps every image and every heap block there, until told otherwise.
namespace pe {

void PlaceAboveTwoGiB(bool placed);
bool PlacedAboveTwoGiB();

// `size` bytes of fresh, zeroed, readable and writable pages above 2 GiB; null when the
// process has no room left. Given back with munmap.
void* MapAboveTwoGiB(std::size_t size);

}  // namespace pe
