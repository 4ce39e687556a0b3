// The substitute host's run: loads the plug-in and drives it through real call instructions,
// as a scenario file says.
//
//   substitute_host [--table] [--chart FILE] [--checker PROGRAM] LIBRARY SCENARIO
//
// Prints one line per scenario event (see README.md in this folder) and exits non-zero when a
// check of the host's own failed. --table prints a per-tick table instead of the event lines;
// --chart writes an SVG chart of speed and shake strength. The table gives the settings in
// force wherever they change and says why a tick did not shake; the chart shades the ticks
// without a vehicle or in a kind that never shakes, and draws each tick's threshold.
// --checker names the player's checker for the scenario event `check-live`, for the tests.
#include "run_substitute_host.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chart.h"
#include "core/settings.h"
#include "core/vehicle_kinds.h"
#include "scenario.h"

using core::VehicleKindShakes;

namespace {

// Why a tick asked for no shake: no active copy of the plug-in, or else the first of the tests
// of the plug-in's tick handler that failed, in its order: the first query's vehicle and its
// kind, its speed against RequiredSpeed, then the second query's.
std::string NoShakeReason(const TickRecord& tick) {
    if (tick.strength) {
        return "";
    }
    if (!tick.settings) {
        return "no active plug-in";
    }
    if (!tick.vehicle) {
        return "no vehicle";
    }
    if (!VehicleKindShakes(tick.vehicle->kind)) {
        return "kind " + std::to_string(tick.vehicle->kind) + " never shakes";
    }
    if (!(tick.vehicle->speed > tick.settings->of(core::RequiredSpeed))) {
        return "not above RequiredSpeed";
    }
    return "no vehicle when the strength was measured";
}

bool SameSettings(const std::optional<SettingsInForce>& a,
                  const std::optional<SettingsInForce>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    // Bit for bit, so that a NaN read again counts as the same and -0 differs from 0.
    return std::equal(a->values.begin(), a->values.end(), b->values.begin(), [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    });
}

// The settings in force from a tick on, as a line of the table.
std::string SettingsLine(const std::optional<SettingsInForce>& settings) {
    std::ostringstream line;
    if (settings) {
        line << "  -- settings in force: ";
        for (std::size_t i = 0; i < core::SettingList.size(); ++i) {
            line << (i == 0 ? "" : ", ") << core::SettingList[i].key << ' ' << settings->values[i];
        }
    } else {
        line << "  -- no active plug-in";
    }
    return line.str();
}

void PrintTable(const std::vector<TickRecord>& ticks) {
    std::cout << " tick  kind     speed     shake  why no shake\n";
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const TickRecord& tick = ticks[i];
        if (i == 0 || !SameSettings(tick.settings, ticks[i - 1].settings)) {
            std::cout << SettingsLine(tick.settings) << '\n';
        }
        std::cout << std::setw(5) << i + 1 << "  ";
        if (tick.vehicle) {
            std::cout << std::setw(4) << tick.vehicle->kind << "  " << std::setw(8) << std::fixed
                      << std::setprecision(2) << tick.vehicle->speed;
        } else {
            std::cout << "   -         -";
        }
        std::cout << "  ";
        if (tick.strength) {
            std::cout << std::setw(8) << std::fixed << std::setprecision(3) << *tick.strength;
        } else {
            std::cout << "       -";
        }
        const std::string reason = NoShakeReason(tick);
        std::cout << (reason.empty() ? "" : "  ") << reason << '\n';
        std::cout.unsetf(std::ios::floatfield);
        std::cout << std::setprecision(6);
    }
}

}  // namespace

int RunSubstituteHost(int argc, char** argv) {
    bool table = false;
    std::string chart;
    std::string checker;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--table") {
            table = true;
        } else if (argument == "--chart" && i + 1 < argc) {
            chart = argv[++i];
        } else if (argument == "--checker" && i + 1 < argc) {
            checker = argv[++i];
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        std::cerr << "usage: substitute_host [--table] [--chart FILE] [--checker PROGRAM] "
                     "LIBRARY SCENARIO\n";
        return 2;
    }
    std::ifstream scenario(positional[1]);
    if (!scenario) {
        std::cerr << "cannot read " << positional[1] << '\n';
        return 2;
    }
    // With a table, the event lines are shown only when a check failed.
    std::ostringstream events;
    ScenarioRunner runner(positional[0], table ? events : std::cout);
    runner.useChecker(checker);
    const bool held = runner.run(scenario);
    if (table) {
        std::cout << (held ? "" : events.str());
        PrintTable(runner.ticks());
    }
    if (!chart.empty()) {
        if (!WriteChart(chart, runner.ticks())) {
            std::cerr << "cannot write " << chart << '\n';
            return 2;
        }
        std::cout << "\nchart written to " << chart << '\n';
    }
    std::cout << std::flush;
    return held ? 0 : 1;
}
