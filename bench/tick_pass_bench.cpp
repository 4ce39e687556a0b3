// One host pass of the tick site, in a test image of build 1001 whose routines are cheap
// stand-ins: the game's own call alone, a minimal hand-written detour that calls the game's
// routine and then the tick handler, and the plug-in's hooked path on each of its branches.
//
// Run with a case name instead (`tick_pass_bench count CASE PASSES`) it makes PASSES passes of
// that case inside CountedPasses, for an instruction count under callgrind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "core/camera_shake.h"
#include "core/settings.h"
#include "core/velmorant.h"
#include "host/host_game.h"
#include "platform/calling_convention.h"
#include "support/host_image.h"
#include "support/host_world.h"

namespace {

constexpr std::uint32_t UnhookedSite = 0x00600000;
constexpr std::uint32_t DetourSite = 0x00600100;

void* VELMORANT_CDECL Detour() {
    void* const result = host_callee<0>();
    ShakeCameraBySpeed();
    return result;
}

const test_vehicle fast(0, 30.0f), excluded(4, 30.0f), slow(0, 5.0f);

struct Case {
    const char* name;
    std::uint32_t site;
    const test_vehicle* vehicle;
};
const Case cases[] = {
    {"unhooked", UnhookedSite, &fast},    {"detour", DetourSite, &fast},
    {"no_vehicle", TickSite, nullptr},    {"excluded_kind", TickSite, &excluded},
    {"below_threshold", TickSite, &slow}, {"shake", TickSite, &fast},
};

// The image, its stand-in routines and the plug-in, set up once.
void SetUpHost() {
    static const bool ready = [] {
        lay_host_routines(host_image());
        host_image().lay_call_site(UnhookedSite, reinterpret_cast<std::uintptr_t>(&host_callee<0>));
        host_image().lay_call_site(DetourSite, reinterpret_cast<std::uintptr_t>(&Detour));
        static const Velmorant velmorant;
        RequiredSpeed = 10.0f;
        ShakeIntensity = 0.5f;
        return true;
    }();
    static_cast<void>(ready);
}

// Keeps the stand-ins' records from growing: they are host routines, not under test.
void ForgetRecords() {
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
            if (c.name == std::string(argv[2])) {
                Prepare(c);
                CountedPasses(c, std::atol(argv[3]));
                return 0;
            }
        }
        std::cerr << "no case " << argv[2] << '\n';
        return 2;
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("tick_pass/") + c.name).c_str(), BM_TickPass, c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
