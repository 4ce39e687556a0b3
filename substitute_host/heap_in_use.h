#pragma once

#include <cstddef>

// Bytes of heap memory held in live allocations, the plug-in's included: the whole
// process's, or in the PE host the DLL's alone.
std::size_t HeapInUse();
