#pragma once

#include <cstdint>

namespace core {

// Vehicle kinds 3, 4, 5, 6 and 10 never shake the camera, however fast they go.
constexpr bool VehicleKindShakes(std::int32_t kind) {
    return kind != 3 && kind != 4 && kind != 5 && kind != 6 && kind != 10;
}

}  // namespace core
