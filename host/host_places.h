#pragma once

#include <cstdint>

namespace host {

// What this library relies on in the host game's executable, by preferred-base address.
// Routines are called at their shifted address, like data, so that a host image loaded
// elsewhere than its preferred base still works; their addresses are worked out at start-up.

// Where a bound build holds each place this library uses. Each bound build's row of the
// signature table (build_signatures.h) carries its own.
struct HostPlaces {
    // Call sites hooked by the events: each holds a 5-byte call (E8) of a cdecl routine without
    // arguments that returns a 32-bit value.
    std::uint32_t tickSite;
    std::uint32_t initSite;
    // The host routines (host_game.h).
    std::uint32_t queryPlayerVehicle;
    std::uint32_t vectorMagnitude;
    std::uint32_t applyCameraJolt;
    // The camera object, handed to ApplyCameraJolt.
    std::uint32_t camera;

    friend constexpr bool operator==(const HostPlaces&, const HostPlaces&) = default;
};

// The places of the code layout that the first bound builds share, each by its name.
constexpr std::uint32_t TickSite = 0x0053C077;
constexpr std::uint32_t InitSite = 0x00748CFB;
constexpr std::uint32_t QueryPlayerVehicleAddress = 0x0056E0D0;
constexpr std::uint32_t VectorMagnitudeAddress = 0x004082C0;
constexpr std::uint32_t ApplyCameraJoltAddress = 0x0050A970;
constexpr std::uint32_t HostCamera = 0x00B6F028;

constexpr HostPlaces SharedLayout{
    TickSite,  InitSite, QueryPlayerVehicleAddress, VectorMagnitudeAddress, ApplyCameraJoltAddress,
    HostCamera};

// Fields of a vehicle object, alike in every bound build: its kind code, and the vector whose
// length is its speed.
constexpr std::uintptr_t VehicleKindOffset = 0x594;
constexpr std::uintptr_t VehicleVelocityOffset = 0x44;

}  // namespace host
