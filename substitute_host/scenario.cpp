/*
 * Reads a scenario line by line and turns each line into a host event: run skips blank and comment
 * lines, event picks a handler by the first word, and each handler returns the text printed after
 * the line. Alongside the PluginHost it keeps its own view of the active copy's settings, which a
 * load fills with missing values, an unload without another active copy drops, and passes of the
 * init site re-read from the settings file. Every tick is recorded for the table and chart. Most
 * events need a presented build first, and run's result is whether every line was understood and
 * every host check held.
 */
#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "allocation_refusal.h"
#include "core/settings_file.h"
#include "core/settings_loader.h"
#include "game_builds.h"
#include "heap_in_use.h"
#include "scenario_refused_memory.h"

using core::ReadSettingsFile;
using core::SettingList;
using core::SettingsFileName;
using core::SettingValue;

namespace {

// Splits on any whitespace, so a line of only spaces or tabs gives no words, which is how run
// skips it.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// A strength exactly, in hexadecimal, next to its shortest decimal form; the same text on
// every platform.
std::string Exactly(float value) {
    char decimal[64], hex[64];
    // Infinity and NaN have no hexadecimal part worth showing, so only their decimal text is
    // returned.
    if (!std::isfinite(value)) {
        return std::string(decimal, std::to_chars(decimal, decimal + sizeof decimal, value).ptr);
    }
    const auto decimalEnd = std::to_chars(decimal, decimal + sizeof decimal, value).ptr;
    // to_chars writes the sign but no "0x"; the prefix goes after the sign, as in C's %a.
    const auto hexEnd =
        std::to_chars(hex, hex + sizeof hex, std::fabs(value), std::chars_format::hex).ptr;
    // For -1.5f the decimal text is "-1.5" and the hex of 1.5 is "1.8p+0", giving "-1.5
    // (-0x1.8p+0)".
    return std::string(decimal, decimalEnd) + " (" + (std::signbit(value) ? "-0x" : "0x") +
           std::string(hex, hexEnd) + ")";
}

// "\n", "\r", "\t", "\\" and "\xHH" in a scenario's file text.
std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that is the last character is kept as it stands.
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes.push_back(text[i]);
            continue;
        }
        const char kind = text[++i];
        if (kind == 'n') {
            bytes.push_back('\n');
        } else if (kind == 'r') {
            bytes.push_back('\r');
        } else if (kind == 't') {
            bytes.push_back('\t');
        } else if (kind == 'x' && i + 2 < text.size()) {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            // Any other escaped character, "\\" included, stands for itself.
            bytes.push_back(kind);
        }
    }
    return bytes;
}

// Lists every jolt in order, e.g. one jolt of 0.5 gives "shake 0.5 (0x1p-1)".
std::string Describe(const std::vector<Jolt>& jolts) {
    if (jolts.empty()) {
        return "no shake";
    }
    std::string seen;
    for (const Jolt& jolt : jolts) {
        seen += (seen.empty() ? "shake " : ", shake ") + Exactly(jolt.strength);
    }
    return seen;
}

constexpr std::size_t TickSite = GameSiteIndex("tick");
constexpr std::size_t InitSite = GameSiteIndex("init");

std::string SiteTold(std::size_t site) {
    return std::string(gameSites[site].name) + " site: " + SiteState(site);
}

// Reads "none" or a kind and a speed from words[at] and moves `at` past what it used. For "tick 0
// 30 none", the first call gives {0, 30} and leaves `at` at 3, and the second gives none.
// std::stoi and std::stof throw on words that are not numbers.
std::optional<Vehicle> ParseVehicle(const std::vector<std::string>& words, std::size_t& at) {
    if (at < words.size() && words[at] == "none") {
        ++at;
        return std::nullopt;
    }
    if (at + 1 >= words.size()) {
        throw std::invalid_argument("a vehicle is a kind and a speed, or none");
    }
    const Vehicle vehicle{std::stoi(words[at]), std::stof(words[at + 1])};
    at += 2;
    return vehicle;
}

// The settings as the plug-in's settings pass reads them from the file in the current folder.
SettingsInForce SettingsReadNow() {
    // When ReadSettingsFile gives no section, an empty one stands in, so each setting takes
    // whatever SettingValue gives for a key that is absent.
    const ini::IniSection main = ReadSettingsFile(SettingsFileName).value_or(ini::IniSection());
    SettingsInForce settings;
    for (std::size_t i = 0; i < SettingList.size(); ++i) {
        settings.values[i] = SettingValue(main, SettingList[i]);
    }
    return settings;
}

}  // namespace

// gameFolder is the folder at construction, before any `cd` event moves the current one.
ScenarioRunner::ScenarioRunner(std::string libraryPath, std::ostream& out)
    : out(out),
      host(std::move(libraryPath), out),
      gameFolder(std::filesystem::current_path().string()) {}

bool ScenarioRunner::run(std::istream& scenario) {
    for (std::string line; std::getline(scenario, line);) {
        // Drops a trailing CR so that a scenario saved with CRLF line ends reads the same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Words is tested first so that line.front() is never read on an empty line. Only a '#' in
        // the first column makes a comment.
        if (Words(line).empty() || line.front() == '#') {
            continue;
        }
        std::string seen;
        try {
            seen = event(line);
        } catch (const std::exception& error) {
            seen = std::string("not understood: ") + error.what();
            understood = false;
        }
        out << line << " | " << seen << '\n';
        // After `exit`, the lines left are not read, and copies are released rather than unloaded,
        // so no "(end)" lines follow.
        if (processEnded) {
            host.releaseCopies();
            return understood && host.allHeld();
        }
    }
    // Copies still loaded at the end of the file are unloaded one at a time, each on a line of its
    // own.
    for (const std::string& name : host.copyNames()) {
        out << "(end) | " << unload(name) << '\n';
    }
    return understood && host.allHeld();
}

std::string ScenarioRunner::event(const std::string& line) {
    const auto words = Words(line);
    const std::string& verb = words[0];
    // build, ini, ini-delete, cd and fail-alloc work before any build is presented; the rest need
    // one. A known verb with the wrong number of words ends up as "unknown event".
    if (verb == "build" && words.size() == 2) {
        return presentBuild(words[1]);
    }
    if (verb == "ini") {
        // The text is everything after the blanks that follow "ini", so spaces inside it survive,
        // which Words would drop.
        const auto text = line.find_first_not_of(" \t", line.find("ini") + 3);
        return writeIni(text == std::string::npos ? "" : Unescape(line.substr(text)));
    }
    if (verb == "ini-delete") {
        return deleteIni();
    }
    if (verb == "cd" && words.size() == 2) {
        return enterFolder(words[1]);
    }
    if (verb == "fail-alloc" && words.size() >= 2) {
        const std::string seen = RefuseAllocations(host, words);
        // When the refusals leave no active copy, the settings view is dropped with it.
        if (!host.active()) {
            settingsInForce.reset();
        }
        return seen;
    }
    if (!presented) {
        throw std::invalid_argument("no build presented yet");
    }
    if (verb == "load" && words.size() <= 2) {
        return load(words.size() == 2 ? words[1] : "");
    }
    if (verb == "tick") {
        return tick(words);
    }
    if (const auto site = FindGameSite(verb); site && words.size() == 1) {
        return pass(*site);
    }
    if (verb == "threads") {
        // The threads pass the init site, so settings are re-read here as after a single pass of
        // it.
        const std::string passed = passOnThreads(words);
        if (settingsInForce) {
            settingsInForce = SettingsReadNow();
        }
        return passed;
    }
    if (verb == "unload" && words.size() <= 2) {
        return unload(words.size() == 2 ? words[1] : "");
    }
    if ((verb == "patch" || verb == "unpatch") && words.size() == 2) {
        return patch(words[1], verb == "patch");
    }
    if (verb == "exit" && words.size() == 1) {
        return endProcess();
    }
    if (verb == "protect" && words.size() == 3 && words[2] == "rx") {
        return protectReadExecute(words[1]);
    }
    if (verb == "refuse-protect" && words.size() == 1) {
        host.refuseProtection();
        return "every protection change refused";
    }
    if (verb == "cycle" && words.size() == 2) {
        return host.cycle(std::stol(words[1]));
    }
    if (verb == "check-live" && words.size() == 1) {
        return checkLive();
    }
    if (verb == "soak" && words.size() == 3) {
        return soak(std::stol(words[1]), std::stol(words[2]));
    }
    throw std::invalid_argument("unknown event");
}

std::string ScenarioRunner::presentBuild(const std::string& argument) {
    // A new build clears singledOut, so sitesTold groups every site together again until one is
    // named.
    host.present(argument == "none" ? 0 : static_cast<std::uint32_t>(std::stoul(argument)));
    singledOut = {};
    presented = true;
    return argument == "none" ? "no build's signature" : "signature of build " + argument;
}

std::string ScenarioRunner::writeIni(const std::string& text) {
    // Binary mode writes the bytes exactly, with no newline translation, and replaces any earlier
    // file.
    std::ofstream("velmorant.ini", std::ios::binary) << text;
    return "velmorant.ini holds " + std::to_string(text.size()) + " bytes";
}

std::string ScenarioRunner::enterFolder(const std::string& name) {
    // Later ini events act on this folder, while gameFolder keeps the starting one.
    std::filesystem::create_directories(name);
    std::filesystem::current_path(name);
    return "the game runs in " + name;
}

std::string ScenarioRunner::deleteIni() {
    // std::remove returns 0 only when the file went, so any failure is reported as no file.
    return std::remove("velmorant.ini") == 0 ? "velmorant.ini deleted" : "no velmorant.ini";
}

std::string ScenarioRunner::load(const std::string& name) {
    const bool anotherActive = host.active();
    if (!host.load(name)) {
        return "not loaded";
    }
    // The settings restart at their missing values only when this load takes the host from no
    // active copy to one; a second copy loaded beside an active one keeps what is held.
    if (!anotherActive && host.active()) {
        settingsInForce = SettingsInForce{};
    }
    return "loaded; " + sitesTold();
}

std::string ScenarioRunner::unload(const std::string& name) {
    host.unload(name);
    if (!host.active()) {
        settingsInForce.reset();
    }
    return "unloaded; " + sitesTold();
}

std::string ScenarioRunner::endProcess() {
    host.endProcess();
    processEnded = true;
    return "process ended; " + sitesTold();
}

std::string ScenarioRunner::pass(std::size_t site) {
    const auto jolts = host.pass(site);
    // Only the init site re-reads the file, and only while a copy is active.
    if (site == InitSite && settingsInForce) {
        settingsInForce = SettingsReadNow();
    }
    return (jolts.empty() ? "passed" : "passed; " + Describe(jolts)) + passedThrough();
}

std::string ScenarioRunner::tick(const std::vector<std::string>& words) {
    std::size_t at = 1;
    const auto first = ParseVehicle(words, at);
    // With one vehicle given, both queries see it: "tick 0 30" sets {0, 30} twice.
    const auto second = at < words.size() ? ParseVehicle(words, at) : first;
    if (at != words.size()) {
        throw std::invalid_argument("tick takes one or two vehicles");
    }
    SetVehicles(first, second);
    const auto jolts = host.pass(TickSite);
    // Only the first jolt's strength is kept, beside the first vehicle and a copy of the settings
    // at this tick.
    tickRecords.push_back(
        {first, jolts.empty() ? std::nullopt : std::optional<float>(jolts.front().strength),
         settingsInForce});
    return Describe(jolts) + passedThrough();
}

std::string ScenarioRunner::passedThrough() {
    // The note is appended whenever TakeAnotherProgramsPasses returns nonzero.
    return TakeAnotherProgramsPasses() != 0 ? ", through another program's call" : "";
}

std::string ScenarioRunner::soak(long ticks, long inits) {
    // For "soak 10 3", ticksPerInit is 3 and init passes at passes 0, 3 and 6. Pass 9 gives 9 / 3
    // = 3, which is not below 3, so exactly `inits` init passes happen even when ticks is not a
    // multiple.
    if (inits <= 0 || ticks < inits) {
        throw std::invalid_argument("soak takes more ticks than inits, and at least one init");
    }
    SetVehicles(Vehicle{0, 30.0f}, Vehicle{0, 30.0f});
    const long ticksPerInit = ticks / inits;
    // With 1000 ticks or fewer, both heap samples come after the last pass.
    const long settled = std::min(1000L, ticks);
    std::size_t heapSettled = 0;
    long unchanged = 0, shakes = 0;
    for (long pass = 0; pass < ticks; ++pass) {
        if (pass % ticksPerInit == 0 && pass / ticksPerInit < inits) {
            unchanged += PassSite(InitSite) == SiteResult(InitSite);
        }
        unchanged += PassSite(TickSite) == SiteResult(TickSite);
        shakes += static_cast<long>(ForgetJolts());
        if (pass + 1 == settled) {
            heapSettled = HeapInUse();
        }
    }
    const std::size_t heapAtEnd = HeapInUse();
    if (settingsInForce) {
        settingsInForce = SettingsReadNow();
    }
    host.check(unchanged == ticks + inits, "every pass returns the game routine's own result");
    host.check(heapAtEnd == heapSettled,
               "the heap in use after the first " + std::to_string(settled) +
                   " passes is the heap in use at the end (" + std::to_string(heapSettled) +
                   " then " + std::to_string(heapAtEnd) + " bytes)");
    return std::to_string(ticks) + " ticks and " + std::to_string(inits) + " inits, " +
           std::to_string(shakes) + " shakes";
}

std::string ScenarioRunner::patch(const std::string& name, bool patching) {
    // A patch or unpatch acts as another program would, and the site stays singled out until the
    // next build.
    const std::size_t site = GameSiteIndex(name);
    if (patching) {
        PatchSiteAsAnotherProgram(site);
    } else {
        UnpatchSiteAsAnotherProgram(site);
    }
    singledOut[site] = true;
    return SiteTold(site);
}

std::string ScenarioRunner::protectReadExecute(const std::string& name) {
    const std::size_t site = GameSiteIndex(name);
    host.protectReadExecute(site);
    singledOut[site] = true;
    return name + " site's pages read-execute";
}

// An event that concerns every site (a load, an unload, the end of the process) tells the
// sites the scenario singled out by name where they stand apart, and the rest together: so a
// site added to the game changes only the lines of the scenarios that single it out.
std::string ScenarioRunner::sitesTold() const {
    // The state the sites not singled out share, unless they differ.
    std::optional<std::string> shared;
    // Suppose no site is singled out and every site reports state A: the line is "every site: A".
    // If init is singled out and reports B while the rest report A, it is "init site: B, every
    // other site: A". If the sites not singled out disagree among themselves, every site is named
    // on its own.
    bool differ = false;
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        if (!singledOut[site]) {
            const std::string state = SiteState(site);
            differ = differ || (shared && *shared != state);
            shared = state;
        }
    }
    std::string told;
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        // When every site is singled out, shared stays empty, so each site is listed.
        const bool apart = differ || (singledOut[site] && SiteState(site) != shared);
        if (apart) {
            told += (told.empty() ? "" : ", ") + SiteTold(site);
        }
    }
    if (shared && !differ) {
        told += (told.empty() ? "every site: " : ", every other site: ") + *shared;
    }
    return told;
}
