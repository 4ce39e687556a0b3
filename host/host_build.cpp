/*
 * Identifies the running host build from signature words read through the image-base translation,
 * and caches the result for the process.
 */
#include "host/host_build.h"

#include <optional>

#include "host/host_address.h"
#include "memory/memory_access.h"
#include "platform/memory.h"

namespace host {

std::uint32_t HostBuild() {
    static const std::uint32_t build = IdentifyHostBuild();
    return build;
}

std::uint32_t IdentifyHostBuild() {
    return FirstMatchingBuild([](std::uint32_t address) -> std::optional<std::uint32_t> {
        // An unreadable signature address counts as no match rather than being read.
        if (!platform::is_readable(HostAddress(address), sizeof(std::uint32_t))) {
            return std::nullopt;
        }
        return ReadHostDword(address);
    });
}

std::uint32_t ReadHostDword(std::uint32_t address) {
    return patch::read_value<std::uint32_t>(HostAddress(address), true);
}

}  // namespace host
