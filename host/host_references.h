#pragma once

#include <cstdint>
#include <span>

#include "host/build_signatures.h"

namespace host {

// Resolved once by the library's start-up, before it builds the plug-in (the image base does
// not move while the library is loaded), so that a game tick pays for none of the address
// arithmetic.

// A host reference resolved at start-up: the running build's `place`, as its row in `rows`
// gives it, shifted to the running image; HostAddress(0) (never used then) in a build that is
// not bound.
[[nodiscard]] std::uintptr_t ResolveHostRef(std::uint32_t HostPlaces::*place,
                                            std::span<const BuildSignature> rows = BuildSignatures);

// The host camera object (see ResolveHostRef): the object the tick handler asks to shake. Null
// or meaningless outside the bound builds, where nothing reads it.
extern void* HostCameraPtr;

// Where the host routines lie in the running image; meaningless outside the bound builds, where
// nothing calls them.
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
