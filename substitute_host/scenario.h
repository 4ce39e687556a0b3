#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "game.h"
#include "plugin_host.h"

// The settings a copy of the plug-in holds, one per setting of core::SettingList, in its order.
struct SettingsInForce {
    // From a copy's load on, every setting's missing value.
    std::array<float, core::SettingList.size()> values = [] {
        std::array<float, core::SettingList.size()> missing{};
        for (std::size_t i = 0; i < missing.size(); ++i) {
            missing[i] = core::SettingList[i].missing;
        }
        return missing;
    }();

    // The value of the setting the plug-in keeps in `store`.
    float of(const float& store) const { return values[core::SettingIndex(store)]; }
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
    // The player's checker that `check-live` runs while the game runs.
    void useChecker(std::string path) { checkerPath = std::move(path); }
    const std::vector<TickRecord>& ticks() const { return tickRecords; }

private:
    std::string event(const std::string& line);
    std::string presentBuild(const std::string& argument);
    std::string writeIni(const std::string& text);
    std::string deleteIni();
    std::string load(const std::string& name);
    std::string passOnThreads(const std::vector<std::string>& words);
    std::string unload(const std::string& name);
    std::string endProcess();
    std::string pass(std::size_t site);
    std::string tick(const std::vector<std::string>& words);
    std::string soak(long ticks, long inits);
    std::string patch(const std::string& site, bool patching);
    std::string protectReadExecute(const std::string& site);
    std::string passedThrough();
    std::string sitesTold() const;
    std::string checkLive();
    std::string enterFolder(const std::string& name);

    std::ostream& out;
    PluginHost host;
    bool presented = false;
    std::vector<TickRecord> tickRecords;
    // What the active copy holds: 0.0 each from its load, and at every pass of the settings
    // call site what the host reads from the file with the plug-in's own reader at that moment
    // (the plug-in itself tells nothing).
    std::optional<SettingsInForce> settingsInForce;
    // The sites the scenario named in a patch, unpatch or protect since the build was laid.
    std::array<bool, GameSiteCount> singledOut{};
    bool understood = true;
    bool processEnded = false;
    std::string checkerPath;
    // Where the host started: the game's folder, which holds its program.
    std::string gameFolder;
};
