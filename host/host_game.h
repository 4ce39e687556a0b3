#pragma once

#include <cstdint>

#include "host/host_address.h"
#include "host/host_places.h"
#include "host/host_references.h"
#include "platform/calling_convention.h"

namespace host {

// The host's routines, called at their addresses worked out at start-up.

// The player's vehicle, or null. `player` -1 is the local player.
inline void* QueryPlayerVehicle(std::int32_t player, std::int32_t flag) {
    using Routine = void*(VELMORANT_CDECL*)(std::int32_t, std::int32_t);
    return reinterpret_cast<Routine>(HostRoutines.queryPlayerVehicle)(player, flag);
}

// The length of the vector at `vector` (a member function of the host's vector type).
inline platform::float_result VectorMagnitude(const void* vector) {
    return platform::call_member<platform::float_result>(HostRoutines.vectorMagnitude, vector);
}

// Makes the camera shake with `strength`.
inline void ApplyCameraJolt(void* camera, float strength) {
    using Routine = void(VELMORANT_CDECL*)(void*, float);
    reinterpret_cast<Routine>(HostRoutines.applyCameraJolt)(camera, strength);
}

}  // namespace host
