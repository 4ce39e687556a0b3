#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the PE host mapped each DLL it loaded, for tools that watch the run from outside (the
// benchmark's instruction counter under qemu-i386): the address range of the DLL's own code is
// known only once the host has chosen it, which is the DLL's preferred base only when that is
// free.
namespace pe {

// From now on each load appends one line "LOW HIGH" (hexadecimal, HIGH past the image's end) to
// the file at `path`, which starts empty.
void LogMappingsTo(const std::string& path);
void LogMapping(std::uintptr_t low, std::size_t size);

}  // namespace pe
