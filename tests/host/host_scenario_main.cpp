// The library's start-up, events and unload in one host as the library may find it, with real
// protection changes: the host is chosen on the command line, and each run presents one.
//
//   host_scenario_tests --build=N --base=ADDRESS [--span=BYTES] [GoogleTest options]
//   host_scenario_tests --list-cases
//
// The host's image holds the signature word of build N (0: no build's) at base ADDRESS (0:
// anywhere a call from the program's code can reach) and reaches SPAN bytes (none: as far as
// the host's image; less leaves most host places unmapped, like a program that is no host at
// all, which has no call sites to run: only the start-up's tests run there).
// --list-cases prints the hosts the tests run in, one a line: a name, then the arguments that
// present it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "substitute_host/game_builds.h"
#include "support/presented_host.h"

namespace {

host_presentation chosen{};

constexpr std::uintptr_t PreferredBase = 0x00400000;
// Where every host place moves: the image lies above its preferred base.
constexpr std::uintptr_t MovedBase = 0x01000000;
// Where the image lies so low that the host's addresses wrap below it.
constexpr std::uintptr_t LowBase = 0x00300000;

struct Case {
    std::string name;
    host_presentation host;
};

// On x86_64 the image lies wherever a call from the program can reach it, so there the cases
// differ by build and span only.
std::uintptr_t Placed(std::uintptr_t base) {
    return sizeof(void*) == 4 ? base : 0;
}

// Every build the stand-ins present at the game's preferred base, but the last bound build and
// the last unbound one where every host place moves; a game with no build's signature lying
// so low that its addresses wrap; and a program that is no host.
std::vector<Case> Cases() {
    std::uint32_t lastBound = 0, lastUnbound = 0;
    for (const GameBuild& row : gameBuilds) {
        (row.bound ? lastBound : lastUnbound) = row.build;
    }
    std::vector<Case> cases;
    for (const GameBuild& row : gameBuilds) {
        const bool moved = row.build == lastBound || row.build == lastUnbound;
        cases.push_back(
            {std::to_string(row.build), {row.build, Placed(moved ? MovedBase : PreferredBase), 0}});
    }
    cases.push_back({"unknown", {0, Placed(LowBase), 0}});
    cases.push_back({"foreign", {0, Placed(PreferredBase), 0x2000}});
    return cases;
}

std::string Hex(std::uintmax_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08jX", value);
    return text;
}

// The value of `argument` if it is `--name=VALUE`.
bool Option(std::string_view argument, std::string_view name, std::uintmax_t& value) {
    if (!argument.starts_with(name) || argument.size() == name.size()) {
        return false;
    }
    value = std::stoull(std::string(argument.substr(name.size())), nullptr, 0);
    return true;
}

}  // namespace

const host_presentation& presented_host() {
    return chosen;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    bool built = false, based = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::uintmax_t value = 0;
        if (argument == "--list-cases") {
            for (const Case& each : Cases()) {
                std::cout << each.name << " --build=" << each.host.build
                          << " --base=" << Hex(each.host.base)
                          << (each.host.span != 0 ? " --span=" + Hex(each.host.span) : "") << '\n';
            }
            return 0;
        }
        if (Option(argument, "--build=", value)) {
            chosen.build = static_cast<std::uint32_t>(value);
            built = true;
        } else if (Option(argument, "--base=", value)) {
            chosen.base = static_cast<std::uintptr_t>(value);
            based = true;
        } else if (!Option(argument, "--span=", value)) {
            std::cerr << "host_scenario_tests: unknown argument " << argument << '\n';
            return 2;
        } else {
            chosen.span = static_cast<std::size_t>(value);
        }
    }
    if (!built || !based || !IsPresentedGameBuild(chosen.build)) {
        std::cerr << "usage: host_scenario_tests --build=N --base=ADDRESS [--span=BYTES]\n"
                     "       host_scenario_tests --list-cases\n";
        return 2;
    }
    if (chosen.span != 0) {
        GTEST_FLAG_SET(filter, "HostScenarioTest.*");
    }
    return RUN_ALL_TESTS();
}
