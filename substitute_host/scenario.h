#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game.h"
#include "plugin_library.h"

// The two settings a copy of the plug-in holds.
struct SettingsInForce {
    float shakeIntensity = 0.0f;
    float requiredSpeed = 0.0f;
};

// What one tick looked like, for the demo's table and chart.
struct TickRecord {
    std::optional<Vehicle> vehicle;  // the first query's
    std::optional<float> strength;   // the shake asked for, if any
    // The settings of the active copy at that tick; none when no copy is active.
    std::optional<SettingsInForce> settings;
};

// Runs a scenario: one host event per line, reported on `out` one line each. Returns whether
// every host-side check held.
class ScenarioRunner {
public:
    ScenarioRunner(std::string libraryPath, std::ostream& out);

    bool run(std::istream& scenario);
    const std::vector<TickRecord>& ticks() const { return tickRecords; }

private:
    // One copy of the plug-in: loaded from `libraryPath` itself (no name) or from a copy of
    // that file under `name`, as a player who installed it twice would have it.
    struct LoadedCopy {
        std::string name;
        std::unique_ptr<PluginLibrary> library;
        bool changedImage;  // whether its load changed the image
    };

    std::string event(const std::string& line);
    bool boundBuild() const;
    std::string presentBuild(const std::string& argument);
    std::string refuseAllocations(const std::vector<std::string>& words);
    std::string sweepLoad(bool refuseTheRest);
    std::string sweepInit();
    std::string writeIni(const std::string& text);
    std::string deleteIni();
    std::string load(const std::string& name);
    std::vector<Jolt> pass(std::uint32_t site);
    std::string passOnThreads(const std::vector<std::string>& words);
    std::string tick(const std::vector<std::string>& words);
    std::string cycle(long cycles);
    std::string soak(long ticks, long inits);
    std::string unload(const std::string& name);
    std::string endProcess();
    std::string patch(const std::string& site, bool patching);
    std::string protectReadExecute(const std::string& site);
    std::string passedThrough();
    std::vector<std::uint8_t> imageWithoutThePlugin() const;
    void check(bool holds, const std::string& what);

    std::string libraryPath;
    std::ostream& out;
    std::uint32_t build = 0;
    bool presented = false;
    std::vector<LoadedCopy> copies;             // in load order
    std::vector<std::uint8_t> imageBeforeLoad;  // before the first of the copies loaded
    std::vector<TickRecord> tickRecords;
    // What the active copy holds: 0.0 each from its load, and at every pass of the settings
    // call site what the host reads from the file with the plug-in's own reader at that moment
    // (the plug-in itself tells nothing).
    std::optional<SettingsInForce> settingsInForce;
    std::vector<std::uint32_t> readExecuteSites;  // made read-execute since the build was laid
    bool refusingProtection = false;
    bool allHeld = true;
    bool processEnded = false;
};
