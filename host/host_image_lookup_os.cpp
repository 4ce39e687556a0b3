#include "host/host_image_lookup.h"
#include "platform/memory.h"

std::uintptr_t LookUpHostImageBase() {
    return platform::main_image_base();
}
