#pragma once

#include <cstddef>

// What each group of stand-ins holds, gathered by HeldNow().
namespace standin {

std::size_t TlsSlotsInUse();
std::size_t HeapBytesInUse();
std::size_t HeapBlocksInUse();
std::size_t CriticalSectionsInUse();
std::size_t ExceptionHandlersInUse();
std::size_t AtomsInUse();

}  // namespace standin
