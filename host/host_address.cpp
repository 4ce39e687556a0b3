#include "host/host_address.h"

#include "host/host_build.h"
#include "platform/memory.h"

std::uintptr_t HostModuleBase() {
    static const std::uintptr_t base = platform::main_image_base();
    return base;
}

std::uintptr_t HostAddress(std::uint32_t address) {
    return HostModuleBase() + address - HostPreferredBase;
}

std::uintptr_t ResolveHostRef(std::uint32_t address) {
    return HostAddress(IsBoundBuild(HostBuild()) ? address : 0);
}
