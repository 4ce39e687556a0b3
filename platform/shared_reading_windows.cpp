#if defined(_WIN32)

#include "platform/memory.h"

namespace platform {

// Windows reports a page's protection with each change: there is nothing to share.
shared_memory_reading::shared_memory_reading() noexcept : outermost(false) {}

shared_memory_reading::~shared_memory_reading() = default;

}  // namespace platform

#endif
