#pragma once

#include "platform/memory.h"

namespace patch {

// One operation's shared view of the process's memory map: open one around a single operation
// on host memory (identifying the build, installing a hook, removing one), and the guarded
// accesses and memory queries it makes on this thread learn each page's protection at most once,
// where the system cannot tell it cheaply (Linux reads /proc/self/maps). Nothing but that
// operation may change the protection of the pages it touches while the view is open. Views
// nest; what was learnt goes when the outermost closes. See platform::shared_memory_reading.
using memory_map_view = platform::shared_memory_reading;

}  // namespace patch
