#pragma once

#include <cstdint>

namespace host {

// Host places are named by their preferred-base address: where they would be with the host
// image at 0x00400000. These translate them to the running process.

constexpr std::uint32_t HostPreferredBase = 0x00400000;

// The base of the host image (the process's main program), looked up once.
[[nodiscard]] std::uintptr_t HostModuleBase();

// `address` moved along with the host image: HostModuleBase() + address - 0x00400000, in
// wrapping arithmetic. Nothing is checked: an address outside the image gives one outside it.
[[nodiscard]] std::uintptr_t HostAddress(std::uint32_t address);

}  // namespace host
