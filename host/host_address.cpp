/*
 * Translates preferred-base host addresses to the running process, looking up the image base only
 * once.
 */
#include "host/host_address.h"

#include "host/host_image_lookup.h"

namespace host {

std::uintptr_t HostModuleBase() {
    static const std::uintptr_t base = LookUpHostImageBase();
    return base;
}

std::uintptr_t HostAddress(std::uint32_t address) {
    return HostModuleBase() + address - HostPreferredBase;
}

}  // namespace host
