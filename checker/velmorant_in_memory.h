#pragma once

#include <optional>

#include "checker/process_memory.h"
#include "checker/version_resource.h"

namespace checker {

// What tells a file mapped into the game as a copy of Velmorant, whatever its name: the
// Windows library's version information, or the note "Velmorant" the Linux library carries.
struct VelmorantMark {
    std::optional<FileVersion> version;  // the Windows library's; the Linux one has none
};

// Read from the module's image in the process, as it lies there.
std::optional<VelmorantMark> VelmorantMarkIn(const ProcessMemory& memory,
                                             const LoadedModule& module);

}  // namespace checker
