/*
 * Supplies the host image base from the platform's main-program image.
 */
#include "host/host_image_lookup.h"
#include "platform/memory.h"

namespace host {

std::uintptr_t LookUpHostImageBase() {
    return platform::main_image_base();
}

}  // namespace host
