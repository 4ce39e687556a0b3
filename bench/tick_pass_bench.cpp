// One host pass of the tick site, in a test image of build 1001 whose routines are cheap
// stand-ins: the game's own call alone, and on each of the handler's four paths a minimal
// hand-written detour beside the plug-in's hooked call; then the plug-in's pass without a vehicle
// with 1, 2, 4 and 8 more hookers on the tick site, each passing straight through.
//
// Run as `tick_pass_bench count CASE PASSES` it makes PASSES passes of that case inside
// CountedPasses for an instruction count under callgrind, and prints where the image's host
// routines lie (as callgrind names them), so that their cost can be told apart from the pass's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <list>
#include <string>

#include "core/settings.h"
#include "core/velmorant.h"
#include "hooks/function_hooker.h"
#include "hooks/scoped_call.h"
#include "host/host_game.h"
#include "host/host_references.h"
#include "platform/calling_convention.h"
#include "support/host_image.h"
#include "support/host_world.h"

using core::RequiredSpeed;
using core::ShakeIntensity;
using core::Velmorant;
using host::ApplyCameraJoltAddress;
using host::HostAddress;
using host::HostCameraPtr;
using host::QueryPlayerVehicleAddress;
using host::ResolveHostReferences;
using host::TickSite;
using host::VectorMagnitudeAddress;
using host::VehicleKindOffset;
using host::VehicleVelocityOffset;

namespace {

constexpr std::uint32_t UnhookedSite = 0x00600000;
constexpr std::uint32_t DetourSite = 0x00600100;

// The host routines as the detour calls them: where they lie is worked out once.
using QueryRoutine = void*(VELMORANT_CDECL*)(std::int32_t, std::int32_t);
using JoltRoutine = void(VELMORANT_CDECL*)(void*, float);
QueryRoutine queryPlayerVehicle;
std::uintptr_t vectorMagnitude;
JoltRoutine applyCameraJolt;

platform::float_result SpeedOf(const void* vehicle) {
    return platform::call_member<platform::float_result>(
        vectorMagnitude, static_cast<const char*>(vehicle) + VehicleVelocityOffset);
}

// What a developer would write by hand to get the same shakes: the game's routine, then the
// tick handler's work and nothing more, rounding the host's results to float as the plug-in
// does on this target.
void* VELMORANT_CDECL Detour() {
    void* const result = host_callee<0>();
    const void* const vehicle = queryPlayerVehicle(-1, 1);
    if (vehicle == nullptr) {
        return result;
    }
    std::int32_t kind;
    std::memcpy(&kind, static_cast<const char*>(vehicle) + VehicleKindOffset, sizeof kind);
    if (kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 10) {
        return result;
    }
    if (!(platform::round_to_float(SpeedOf(vehicle)) > RequiredSpeed)) {
        return result;
    }
    if (const void* const current = queryPlayerVehicle(-1, 0)) {
        applyCameraJolt(HostCameraPtr, platform::round_to_float(SpeedOf(current) * ShakeIntensity));
    }
    return result;
}

const test_vehicle fast(0, 30.0f), excluded(4, 30.0f), slow(0, 5.0f);

struct Case {
    std::string name;
    std::uint32_t site;
    const test_vehicle* vehicle;
    int pass_through_hookers = 0;
};
const Case cases[] = {
    {"unhooked", UnhookedSite, &fast},
    {"detour/no_vehicle", DetourSite, nullptr},
    {"plug-in/no_vehicle", TickSite, nullptr},
    {"detour/excluded_kind", DetourSite, &excluded},
    {"plug-in/excluded_kind", TickSite, &excluded},
    {"detour/below_threshold", DetourSite, &slow},
    {"plug-in/below_threshold", TickSite, &slow},
    {"detour/shake", DetourSite, &fast},
    {"plug-in/shake", TickSite, &fast},
    {"plug-in/no_vehicle+1", TickSite, nullptr, 1},
    {"plug-in/no_vehicle+2", TickSite, nullptr, 2},
    {"plug-in/no_vehicle+4", TickSite, nullptr, 4},
    {"plug-in/no_vehicle+8", TickSite, nullptr, 8},
};

// Hookers of the tick site registered after the plug-in's, so outside it, that each call their
// next callable and return its result, as a hook that only watches would.
using TickHooker = patch::function_hooker<patch::scoped_call, TickSite, void*()>;
std::list<TickHooker> PassThroughHookers(int count) {
    std::list<TickHooker> hookers;
    for (int i = 0; i < count; ++i) {
        hookers.emplace_back().install([](std::function<void*()> next) { return next(); });
    }
    return hookers;
}

// The image, its stand-in routines and the plug-in, set up once.
void SetUpHost() {
    static const bool ready = [] {
        lay_host_routines(host_image());
        if (!ResolveHostReferences()) {
            std::cerr << "the stand-in image's host references do not resolve\n";
            std::exit(EXIT_FAILURE);
        }
        host_image().lay_call_site(UnhookedSite, reinterpret_cast<std::uintptr_t>(&host_callee<0>));
        host_image().lay_call_site(DetourSite, reinterpret_cast<std::uintptr_t>(&Detour));
        queryPlayerVehicle = reinterpret_cast<QueryRoutine>(HostAddress(QueryPlayerVehicleAddress));
        vectorMagnitude = HostAddress(VectorMagnitudeAddress);
        applyCameraJolt = reinterpret_cast<JoltRoutine>(HostAddress(ApplyCameraJoltAddress));
        static const Velmorant velmorant;
        RequiredSpeed = 10.0f;
        ShakeIntensity = 0.5f;
        return true;
    }();
    static_cast<void>(ready);
}

// Keeps the stand-ins' records from growing: they are host routines, not under test.
__attribute__((noinline)) void ForgetRecords() {
    world().query_flags.clear();
    world().jolts.clear();
    call_log().clear();
}

void Prepare(const Case& c) {
    SetUpHost();
    world().first = world().second = c.vehicle;
    ForgetRecords();
}

void BM_TickPass(benchmark::State& state, const Case& c) {
    Prepare(c);
    const std::list<TickHooker> hookers = PassThroughHookers(c.pass_through_hookers);
    for (auto _ : state) {
        benchmark::DoNotOptimize(host_image().run_site(c.site));
        ForgetRecords();
    }
}

__attribute__((noinline)) void CountedPasses(const Case& c, long passes) {
    for (long i = 0; i < passes; ++i) {
        host_image().run_site(c.site);
        ForgetRecords();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "count") == 0) {
        for (const Case& c : cases) {
            if (c.name == argv[2]) {
                Prepare(c);
                const std::list<TickHooker> hookers = PassThroughHookers(c.pass_through_hookers);
                CountedPasses(c, std::atol(argv[3]));
                std::printf("host routines at %#018zx %#018zx %#018zx\n",
                            std::size_t{host_image().at(QueryPlayerVehicleAddress)},
                            std::size_t{host_image().at(VectorMagnitudeAddress)},
                            std::size_t{host_image().at(ApplyCameraJoltAddress)});
                return 0;
            }
        }
        std::cerr << "no case " << argv[2] << '\n';
        return 2;
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(("tick_pass/" + c.name).c_str(), BM_TickPass, c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
