#include "support/host_world.h"

#include <cstring>

#include "platform/calling_convention.h"
#include "substitute_host/game_builds.h"
#include "substitute_host/game_code.h"
#include "support/presented_host.h"

namespace {

// The speed a vector stands for is kept in its first component; the host's own arithmetic is
// of no interest here.
#pragma GCC diagnostic push
// GCC warns that thiscall belongs on member functions, yet honours it on free ones.
#pragma GCC diagnostic ignored "-Wattributes"
float VELMORANT_THISCALL vector_magnitude(const void* vector) {
    float length;
    std::memcpy(&length, vector, sizeof length);
    return length;
}
#pragma GCC diagnostic pop

void* VELMORANT_CDECL query_player_vehicle(std::int32_t player, std::int32_t flag) {
    world().query_flags.push_back(flag);
    if (player != -1) {
        return nullptr;
    }
    return const_cast<test_vehicle*>(flag == 1 ? world().first : world().second);
}

void VELMORANT_CDECL apply_camera_jolt(void* camera, float strength) {
    world().jolts.push_back({camera, strength});
}

std::vector<std::uint8_t> jump_to(std::uintptr_t from, const void* routine) {
    const auto jump = game_code::Jump(from, reinterpret_cast<std::uintptr_t>(routine));
    return {jump.begin(), jump.end()};
}

}  // namespace

test_vehicle::test_vehicle(std::int32_t kind, float speed) {
    game_code::WriteVehicle(bytes.data(), kind, speed);
}

host_world& world() {
    static host_world instance;
    return instance;
}

void lay_host_routines(test_image& image) {
    world() = {};
    const GamePlaces& places = GamePlacesOf(presented_host().build);
    const auto lay = [&image](std::uint32_t address, const void* routine) {
        image.write(address, jump_to(image.at(address), routine));
    };
    lay(places.queryPlayerVehicle, reinterpret_cast<const void*>(&query_player_vehicle));
    lay(places.vectorMagnitude, reinterpret_cast<const void*>(&vector_magnitude));
    lay(places.applyCameraJolt, reinterpret_cast<const void*>(&apply_camera_jolt));
}
