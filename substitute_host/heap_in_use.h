#pragma once

#include <cstddef>

// Bytes of heap memory the process holds in live allocations, the plug-in's included.
std::size_t HeapInUse();
