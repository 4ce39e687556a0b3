#include "host/host_build.h"

#include "hooks/memory_access.h"
#include "host/host_address.h"
#include "platform/memory.h"

namespace {

struct Signature {
    std::uint32_t address;
    std::uint32_t word;  // as read little-endian: 0x53EC8B55 is the bytes 55 8B EC 53
    std::uint32_t build;
};

// Tested in this order; the first match wins.
constexpr Signature signatures[] = {
    {0x00401000, 0x53EC8B55, 1001}, {0x00401000, 0x16197BE9, 1002}, {0x008245BC, 0x000094BF, 1011},
    {0x008252FC, 0x000094BF, 1101}, {0x0082533C, 0x000094BF, 1111}, {0x00858D51, 0x3539F633, 3200},
    {0x00858C61, 0x3539F633, 3210},
};

}  // namespace

bool IsBoundBuild(std::uint32_t build) {
    return build == 1001 || build == 1002;
}

std::uint32_t HostBuild() {
    static const std::uint32_t build = IdentifyHostBuild();
    return build;
}

std::uint32_t IdentifyHostBuild() {
    for (const Signature& signature : signatures) {
        if (platform::is_readable(HostAddress(signature.address), sizeof signature.word) &&
            ReadHostDword(signature.address) == signature.word) {
            return signature.build;
        }
    }
    return UnknownHostBuild;
}

std::uint32_t ReadHostDword(std::uint32_t address) {
    return patch::read_value<std::uint32_t>(HostAddress(address), true);
}
