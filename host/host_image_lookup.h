#pragma once

#include <cstdint>

namespace host {

// Where the host image lies in this process, looked up once by HostModuleBase(). Each program
// links one definition: the platform's main-program base (host_image_lookup_os.cpp, target
// velmorant_host_image_os) or, in a test, an image laid out by the test itself.
[[nodiscard]] std::uintptr_t LookUpHostImageBase();

}  // namespace host
