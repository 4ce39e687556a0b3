#pragma once

#include <cstddef>
#include <cstdint>

// The host a test program presents: the build whose signature its image holds, where the image
// lies (0: anywhere a call from the program's code can reach) and how far it reaches (0: as far
// as the host's image, test_image::host_span; less leaves most host places unmapped, like a
// program that is not the host).
// Each program links its own definition: generated from presented_host.cpp.in for a program of
// one host, so that the tests and the image double behind them are compiled once for every host
// they run in; read from the command line by host_scenario_tests, before the image is first used.
struct host_presentation {
    std::uint32_t build;
    std::uintptr_t base;
    std::size_t span;
};

const host_presentation& presented_host();
