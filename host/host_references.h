#pragma once

#include <cstdint>

namespace host {

// Resolved once by the library's start-up, before it builds the plug-in (the image base does
// not move while the library is loaded), so that a game tick pays for none of the address
// arithmetic.

// A host reference resolved at start-up: the shifted address in a build this library binds
// to, and HostAddress(0) (never used then) in any other.
[[nodiscard]] std::uintptr_t ResolveHostRef(std::uint32_t address);

// The host camera object (see ResolveHostRef): the object the tick handler asks to shake. Null
// or meaningless outside the bound builds, where nothing reads it.
extern void* HostCameraPtr;

// Where the host routines lie in the running image.
struct HostRoutineAddresses {
    std::uintptr_t queryPlayerVehicle;
    std::uintptr_t vectorMagnitude;
    std::uintptr_t applyCameraJolt;
};
extern HostRoutineAddresses HostRoutines;

// Resolves the references above. False when it runs out of memory identifying the host build:
// the plug-in then stays inactive.
[[nodiscard]] bool ResolveHostReferences() noexcept;

}  // namespace host
