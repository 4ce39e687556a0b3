#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "substitute_host/game_code.h"
#include "support/test_image.h"

// Stand-ins for the host game's routines, reached from the test image's routine addresses by
// jumps, so that the library calls them exactly as it calls the host's own.
struct test_vehicle {
    // Laid out as the host's vehicle.
    alignas(4) std::array<std::uint8_t, game_code::VehicleSize> bytes{};

    test_vehicle(std::int32_t kind, float speed);
};

struct camera_jolt {
    void* camera;
    float strength;
};

struct host_world {
    // What QueryPlayerVehicle answers with flag 1 and with flag 0.
    const test_vehicle* first = nullptr;
    const test_vehicle* second = nullptr;
    std::vector<std::int32_t> query_flags;
    std::vector<camera_jolt> jolts;
};

// The world the stand-ins serve; reset by lay_host_routines.
host_world& world();

// Writes jumps to the stand-ins in `image`, where the build the program presents has its
// routines, and resets the world.
void lay_host_routines(test_image& image);
