#include "core/camera_shake.h"

#include <cstdint>
#include <cstring>

#include "core/settings.h"
#include "core/vehicle_kinds.h"
#include "host/host_game.h"
#include "host/host_references.h"
#include "platform/calling_convention.h"

namespace core {

namespace {

std::int32_t KindOf(const void* vehicle) {
    std::int32_t kind;
    std::memcpy(&kind, static_cast<const char*>(vehicle) + host::VehicleKindOffset, sizeof kind);
    return kind;
}

const void* VelocityOf(const void* vehicle) {
    return static_cast<const char*>(vehicle) + host::VehicleVelocityOffset;
}

}  // namespace

void ShakeCameraBySpeed() {
    const void* const vehicle = host::QueryPlayerVehicle(-1, 1);
    if (vehicle == nullptr || !VehicleKindShakes(KindOf(vehicle))) {
        return;
    }
    const float speed = platform::round_to_float(host::VectorMagnitude(VelocityOf(vehicle)));
    // Written so that a NaN on either side stops here.
    if (!(speed > RequiredSpeed)) {
        return;
    }
    // The strength follows a second query, whose vehicle's kind is not looked at.
    const void* const current = host::QueryPlayerVehicle(-1, 0);
    if (current == nullptr) {
        return;
    }
    const float strength =
        platform::round_to_float(host::VectorMagnitude(VelocityOf(current)) * ShakeIntensity);
    host::ApplyCameraJolt(host::HostCameraPtr, strength);
}

}  // namespace core
