#pragma once

#include <cstdint>

namespace host {

// What this library relies on in the host game's executable, by preferred-base address.
// Routines are called at their shifted address, like data, so that a host image loaded
// elsewhere than its preferred base still works; their addresses are worked out at start-up.

// Call sites hooked by the events: each holds a 5-byte call (E8) of a cdecl routine without
// arguments that returns a 32-bit value.
constexpr std::uint32_t TickSite = 0x0053C077;
constexpr std::uint32_t InitSite = 0x00748CFB;

// The camera object, handed to ApplyCameraJolt.
constexpr std::uint32_t HostCamera = 0x00B6F028;

// Fields of a vehicle object: its kind code, and the vector whose length is its speed.
constexpr std::uintptr_t VehicleKindOffset = 0x594;
constexpr std::uintptr_t VehicleVelocityOffset = 0x44;

constexpr std::uint32_t QueryPlayerVehicleAddress = 0x0056E0D0;
constexpr std::uint32_t VectorMagnitudeAddress = 0x004082C0;
constexpr std::uint32_t ApplyCameraJoltAddress = 0x0050A970;

}  // namespace host
