// The hand-written detour of the tick site as a DLL built like the plug-in, for counting on the
// shipping target what the plug-in's pass costs beyond the least that does the same work. Loaded
// into the PE host in place of the plug-in, in build 1001 with the settings the benchmark's
// settings file holds, it makes the same shakes: the game's routine, then the tick handler's
// work and nothing more, with the host's results rounded as the plug-in rounds them.
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/vehicle_kinds.h"
#include "hooks/scoped_call.h"
#include "host/host_address.h"
#include "host/host_game.h"
#include "host/host_places.h"
#include "host/host_references.h"
#include "platform/calling_convention.h"

using core::VehicleKindShakes;
using host::ApplyCameraJolt;
using host::HostAddress;
using host::HostCameraPtr;
using host::QueryPlayerVehicle;
using host::ResolveHostReferences;
using host::TickSite;
using host::VectorMagnitude;
using host::VehicleKindOffset;
using host::VehicleVelocityOffset;

namespace {

using Routine = void*(VELMORANT_CDECL*)();
Routine previous;

// The benchmark's settings file: ShakeIntensity=0.5, RequiredSpeed=10.
float RequiredSpeed = 10.0f;
float ShakeIntensity = 0.5f;

const void* VelocityOf(const void* vehicle) {
    return static_cast<const char*>(vehicle) + VehicleVelocityOffset;
}

void* VELMORANT_CDECL Detour() {
    void* const result = previous();
    const void* const vehicle = QueryPlayerVehicle(-1, 1);
    if (vehicle == nullptr) {
        return result;
    }
    std::int32_t kind;
    std::memcpy(&kind, static_cast<const char*>(vehicle) + VehicleKindOffset, sizeof kind);
    if (!VehicleKindShakes(kind) ||
        !(platform::round_to_float(VectorMagnitude(VelocityOf(vehicle))) > RequiredSpeed)) {
        return result;
    }
    if (const void* const current = QueryPlayerVehicle(-1, 0)) {
        ApplyCameraJolt(HostCameraPtr, platform::round_to_float(
                                           VectorMagnitude(VelocityOf(current)) * ShakeIntensity));
    }
    return result;
}

// The site is rewritten while the DLL is loaded and written back when it unloads; the host
// references are resolved first, and nothing is rewritten when they cannot be, as the plug-in's
// start-up does.
struct TickDetour {
    patch::scoped_call call;
    TickDetour() {
        if (!ResolveHostReferences()) {
            return;
        }
        if (const std::optional<std::uintptr_t> callee = call.redirect_call(
                HostAddress(TickSite), reinterpret_cast<std::uintptr_t>(&Detour), true)) {
            previous = reinterpret_cast<Routine>(*callee);
        }
    }
};
const TickDetour detour;

}  // namespace
