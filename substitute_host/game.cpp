#include "game.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "allocation_refusal.h"
#include "game_builds.h"
#include "game_code.h"
#include "host_span.h"
#include "platform/calling_convention.h"

namespace {

constexpr std::uint32_t QueryPlayerVehicleAddress = 0x0056E0D0;
constexpr std::uint32_t VectorMagnitudeAddress = 0x004082C0;
constexpr std::uint32_t ApplyCameraJoltAddress = 0x0050A970;

// The player's vehicles as game objects, and what the game's routines have been asked.
struct World {
    alignas(16) std::uint8_t vehicles[2][0x600];
    bool present[2] = {false, false};
    std::vector<Jolt> jolts;
} world;

void* VELMORANT_CDECL QueryPlayerVehicle(std::int32_t player, std::int32_t flag) {
    const int which = flag == 1 ? 0 : 1;
    return player == -1 && world.present[which] ? world.vehicles[which] : nullptr;
}

#pragma GCC diagnostic push
// GCC warns that thiscall belongs on member functions, yet honours it on free ones.
#pragma GCC diagnostic ignored "-Wattributes"
float VELMORANT_THISCALL VectorMagnitude(const float* vector) {
    const double x = vector[0], y = vector[1], z = vector[2];
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
#pragma GCC diagnostic pop

void VELMORANT_CDECL ApplyCameraJolt(const void* camera, float strength) {
    // The game's own record of the call: not one of the plug-in's allocations.
    const refusal::PluginCode game(false);
    world.jolts.push_back({camera, strength});
}

void* VELMORANT_CDECL TickRoutine() {
    return reinterpret_cast<void*>(std::uintptr_t{0x71C4C0DE});
}
void* VELMORANT_CDECL InitRoutine() {
    return reinterpret_cast<void*>(std::uintptr_t{0x1A17C0DE});
}

// Another program's patches: per site, the bytes it found there.
struct AnotherProgram {
    std::map<std::uint32_t, SiteBytes> kept;
    std::size_t passes = 0;
} anotherProgram;

// Where the kept call at `site` went.
void* (*KeptCallee(std::uint32_t site))() {
    const SiteBytes& kept = anotherProgram.kept.at(site);
    std::uint32_t displacement = 0;
    std::memcpy(&displacement, kept.data() + 1, 4);
    const auto after = reinterpret_cast<std::uintptr_t>(HostPlace(site)) + 5;
    const auto offset = static_cast<std::intptr_t>(static_cast<std::int32_t>(displacement));
    return reinterpret_cast<void* (*)()>(after + static_cast<std::uintptr_t>(offset));
}

template <std::uint32_t Site>
void* VELMORANT_CDECL AnotherProgramsRoutine() {
    ++anotherProgram.passes;
    return KeptCallee(Site)();
}

void Write(std::uint32_t address, const void* bytes, std::size_t count) {
    std::memcpy(HostPlace(address), bytes, count);
}

std::uintptr_t Place(std::uint32_t address) {
    return reinterpret_cast<std::uintptr_t>(HostPlace(address));
}

// The routines the plug-in calls lie in the game's image; here each is a jump to this
// program's own code.
void LayRoutine(std::uint32_t address, const void* code) {
    Write(address, game_code::Jump(Place(address), reinterpret_cast<std::uintptr_t>(code)).data(),
          5);
}

const void* RoutineOfSite(std::uint32_t site) {
    return site == TickSiteAddress ? reinterpret_cast<const void*>(&TickRoutine)
                                   : reinterpret_cast<const void*>(&InitRoutine);
}

void LaySite(std::uint32_t site) {
    const auto code = game_code::SiteCode(GameSiteBytes(site));
    Write(site - static_cast<std::uint32_t>(game_code::SiteEnter.size()), code.data(), code.size());
}

}  // namespace

void PresentBuild(std::uint32_t build) {
    anotherProgram.kept.clear();
    std::memset(HostPlace(HostSpanBegin), 0xCC, HostSpanEnd - HostSpanBegin);
    for (const GameSignature& signature : gameSignatures) {
        if (signature.build == build) {
            Write(signature.address, &signature.word, 4);
        }
    }
    LayRoutine(QueryPlayerVehicleAddress, reinterpret_cast<const void*>(&QueryPlayerVehicle));
    LayRoutine(VectorMagnitudeAddress, reinterpret_cast<const void*>(&VectorMagnitude));
    LayRoutine(ApplyCameraJoltAddress, reinterpret_cast<const void*>(&ApplyCameraJolt));
    std::memset(HostPlace(CameraAddress), 0, 0x100);
    LaySite(TickSiteAddress);
    LaySite(InitSiteAddress);
}

void SetVehicles(std::optional<Vehicle> first, std::optional<Vehicle> second) {
    const std::optional<Vehicle> both[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        world.present[i] = both[i].has_value();
        std::memset(world.vehicles[i], 0, sizeof world.vehicles[i]);
        if (both[i]) {
            game_code::WriteVehicle(world.vehicles[i], both[i]->kind, both[i]->speed);
        }
    }
}

void* PassSite(std::uint32_t site) {
    using Code = void* (*)();
    const refusal::PluginCode plugin;
    return reinterpret_cast<Code>(HostPlace(site) - game_code::SiteEnter.size())();
}

void* SiteResult(std::uint32_t site) {
    return site == TickSiteAddress ? TickRoutine() : InitRoutine();
}

std::vector<Jolt> TakeJolts() {
    std::vector<Jolt> jolts;
    jolts.swap(world.jolts);
    return jolts;
}

std::size_t ForgetJolts() {
    const std::size_t count = world.jolts.size();
    world.jolts.clear();
    return count;
}

void PatchSiteAsAnotherProgram(std::uint32_t site) {
    const SiteBytes found = SiteBytesNow(site);
    if (found[0] != 0xE8 || anotherProgram.kept.contains(site)) {
        throw std::invalid_argument("the other program patches a call it has not patched yet");
    }
    anotherProgram.kept[site] = found;
    const SiteBytes call = AnotherProgramsSiteBytes(site);
    Write(site, call.data(), call.size());
}

void UnpatchSiteAsAnotherProgram(std::uint32_t site) {
    const auto kept = anotherProgram.kept.find(site);
    if (kept == anotherProgram.kept.end()) {
        throw std::invalid_argument("the other program has not patched the site");
    }
    Write(site, kept->second.data(), kept->second.size());
    anotherProgram.kept.erase(kept);
}

SiteBytes AnotherProgramsSiteBytes(std::uint32_t site) {
    const auto routine =
        site == TickSiteAddress
            ? reinterpret_cast<const void*>(&AnotherProgramsRoutine<TickSiteAddress>)
            : reinterpret_cast<const void*>(&AnotherProgramsRoutine<InitSiteAddress>);
    return game_code::Call(Place(site), reinterpret_cast<std::uintptr_t>(routine));
}

std::size_t TakeAnotherProgramsPasses() {
    return std::exchange(anotherProgram.passes, 0);
}

SiteBytes SiteBytesNow(std::uint32_t site) {
    SiteBytes bytes;
    std::memcpy(bytes.data(), HostPlace(site), bytes.size());
    return bytes;
}

SiteBytes GameSiteBytes(std::uint32_t site) {
    return game_code::Call(Place(site), reinterpret_cast<std::uintptr_t>(RoutineOfSite(site)));
}

std::vector<std::uint8_t> ImageSnapshot() {
    return {HostPlace(HostSpanBegin), HostPlace(HostSpanEnd)};
}

bool ImageHolds(const std::vector<std::uint8_t>& image) {
    return std::equal(image.begin(), image.end(), HostPlace(HostSpanBegin), HostPlace(HostSpanEnd));
}
