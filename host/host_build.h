#pragma once

#include <cstdint>

#include "host/build_signatures.h"

namespace host {

// Which build of the host executable is running, told by code words at fixed places. Only the
// bound builds are ever touched beyond reading those words.

// The running build: that of the first row of the signature table whose word matches, or 0
// when none does. Worked out on the first call, by one thread however many ask at once, and
// kept for the life of the process.
[[nodiscard]] std::uint32_t HostBuild();

// The build as the signature words read now, without the cache: the first row of the
// signature table whose word matches. A row whose word is not in readable memory does not
// match, so an unexpected program is never read where it has nothing mapped.
[[nodiscard]] std::uint32_t IdentifyHostBuild();

// The 32-bit word at host preferred-base `address` in the running image, read under a
// temporarily lifted protection.
[[nodiscard]] std::uint32_t ReadHostDword(std::uint32_t address);

}  // namespace host
