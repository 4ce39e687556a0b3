#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <chrono>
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
#include "core/setting_number.h"
#include "core/settings_file.h"
#include "game_builds.h"
#include "heap_in_use.h"
#include "host_span.h"
#include "protection_control.h"

using core::ReadSettingsFile;
using core::RequiredSpeedKey;
using core::SettingNumber;
using core::SettingsFileName;
using core::ShakeIntensityKey;

namespace {

namespace fs = std::filesystem;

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
    if (!std::isfinite(value)) {
        return std::string(decimal, std::to_chars(decimal, decimal + sizeof decimal, value).ptr);
    }
    const auto decimalEnd = std::to_chars(decimal, decimal + sizeof decimal, value).ptr;
    // to_chars writes the sign but no "0x"; the prefix goes after the sign, as in C's %a.
    const auto hexEnd =
        std::to_chars(hex, hex + sizeof hex, std::fabs(value), std::chars_format::hex).ptr;
    return std::string(decimal, decimalEnd) + " (" + (std::signbit(value) ? "-0x" : "0x") +
           std::string(hex, hexEnd) + ")";
}

// "\n", "\r", "\t", "\\" and "\xHH" in a scenario's file text.
std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
            bytes.push_back(kind);
        }
    }
    return bytes;
}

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

std::string SiteState(std::uint32_t site) {
    const SiteBytes now = SiteBytesNow(site);
    return now == GameSiteBytes(site)              ? "game's call"
           : now == AnotherProgramsSiteBytes(site) ? "another program's call"
                                                   : "redirected";
}

std::string SiteStates() {
    return "tick site: " + SiteState(TickSiteAddress) +
           ", init site: " + SiteState(InitSiteAddress);
}

bool SitesHoldTheGamesCalls() {
    return SiteBytesNow(TickSiteAddress) == GameSiteBytes(TickSiteAddress) &&
           SiteBytesNow(InitSiteAddress) == GameSiteBytes(InitSiteAddress);
}

std::uint32_t SiteNamed(const std::string& name) {
    if (name == "tick" || name == "init") {
        return name == "tick" ? TickSiteAddress : InitSiteAddress;
    }
    throw std::invalid_argument("a site is tick or init");
}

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
    const ini::IniSection main = ReadSettingsFile(SettingsFileName).value_or(ini::IniSection());
    return {SettingNumber(main.get(ShakeIntensityKey)), SettingNumber(main.get(RequiredSpeedKey))};
}

}  // namespace

ScenarioRunner::ScenarioRunner(std::string libraryPath, std::ostream& out)
    : libraryPath(std::move(libraryPath)), out(out) {}

bool ScenarioRunner::run(std::istream& scenario) {
    for (std::string line; std::getline(scenario, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (Words(line).empty() || line.front() == '#') {
            continue;
        }
        std::string seen;
        try {
            seen = event(line);
        } catch (const std::exception& error) {
            seen = std::string("not understood: ") + error.what();
            allHeld = false;
        }
        out << line << " | " << seen << '\n';
        if (processEnded) {
            // What is left of the process goes without telling the plug-in anything more.
            copies.clear();
            return allHeld;
        }
    }
    while (!copies.empty()) {
        out << "(end) | " << unload(copies.front().name) << '\n';
    }
    return allHeld;
}

std::string ScenarioRunner::event(const std::string& line) {
    const auto words = Words(line);
    const std::string& verb = words[0];
    if (verb == "build" && words.size() == 2) {
        return presentBuild(words[1]);
    }
    if (verb == "ini") {
        const auto text = line.find_first_not_of(" \t", line.find("ini") + 3);
        return writeIni(text == std::string::npos ? "" : Unescape(line.substr(text)));
    }
    if (verb == "ini-delete") {
        return deleteIni();
    }
    if (verb == "fail-alloc" && words.size() >= 2) {
        return refuseAllocations(words);
    }
    if (!presented) {
        throw std::invalid_argument("no build presented yet");
    }
    if (verb == "load" && words.size() <= 2) {
        return load(words.size() == 2 ? words[1] : "");
    }
    if (verb == "init") {
        const auto jolts = pass(InitSiteAddress);
        return (jolts.empty() ? "passed" : "passed; " + Describe(jolts)) + passedThrough();
    }
    if (verb == "tick") {
        return tick(words);
    }
    if (verb == "threads") {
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
        RefuseProtectionChanges();
        refusingProtection = true;
        return "every protection change refused";
    }
    if (verb == "cycle" && words.size() == 2) {
        return cycle(std::stol(words[1]));
    }
    if (verb == "soak" && words.size() == 3) {
        return soak(std::stol(words[1]), std::stol(words[2]));
    }
    throw std::invalid_argument("unknown event");
}

bool ScenarioRunner::boundBuild() const {
    return IsBoundGameBuild(build);
}

std::string ScenarioRunner::presentBuild(const std::string& argument) {
    if (!copies.empty()) {
        throw std::invalid_argument("the plug-in is loaded");
    }
    build = argument == "none" ? 0 : static_cast<std::uint32_t>(std::stoul(argument));
    if (!IsPresentedGameBuild(build)) {
        throw std::invalid_argument("no such build");
    }
    ResetProtection();
    readExecuteSites.clear();
    refusingProtection = false;
    PresentBuild(build);
    presented = true;
    return build == 0 ? "no build's signature" : "signature of build " + argument;
}

std::string ScenarioRunner::writeIni(const std::string& text) {
    std::ofstream("velmorant.ini", std::ios::binary) << text;
    return "velmorant.ini holds " + std::to_string(text.size()) + " bytes";
}

std::string ScenarioRunner::deleteIni() {
    return std::remove("velmorant.ini") == 0 ? "velmorant.ini deleted" : "no velmorant.ini";
}

std::string ScenarioRunner::load(const std::string& name) {
    if (std::any_of(copies.begin(), copies.end(),
                    [&name](const LoadedCopy& copy) { return copy.name == name; })) {
        throw std::invalid_argument("already loaded");
    }
    std::string path = libraryPath;
    if (!name.empty()) {
        // The same file under another name, beside the first.
        path = fs::absolute(name + fs::path(libraryPath).extension().string()).string();
        fs::remove(path);
        fs::copy_file(libraryPath, path);
    }
    const bool anotherActive = std::any_of(
        copies.begin(), copies.end(), [](const LoadedCopy& copy) { return copy.changedImage; });
    const auto before = ImageSnapshot();
    if (copies.empty()) {
        imageBeforeLoad = before;
    }
    if (!anotherActive) {
        check(SitesHoldTheGamesCalls(), "the sites hold the game's calls before load");
    }
    const std::uint64_t refusedBefore = refusal::Refused();
    auto library = std::make_unique<PluginLibrary>(path);
    if (!library->loaded()) {
        check(false, "the plug-in loads: " + library->error());
        return "not loaded";
    }
    const bool untouched = ImageHolds(before);
    if (anotherActive) {
        check(untouched,
              "a copy loaded while another copy is active leaves the image as it found it");
    } else if (refusal::Refused() != refusedBefore && untouched) {
        // A plug-in refused memory at start-up may stay inactive, having touched nothing.
    } else if (IsBoundGameBuild(build)) {
        check(
            SiteBytesNow(TickSiteAddress)[0] == 0xE8 && SiteState(TickSiteAddress) == "redirected",
            "the tick site calls the plug-in");
        check(
            SiteBytesNow(InitSiteAddress)[0] == 0xE8 && SiteState(InitSiteAddress) == "redirected",
            "the init site calls the plug-in");
    } else {
        check(untouched, "a build the plug-in does not know is untouched");
    }
    copies.push_back({name, std::move(library), !untouched});
    if (copies.back().changedImage) {
        settingsInForce = SettingsInForce{};
    }
    return "loaded; " + SiteStates();
}

std::vector<Jolt> ScenarioRunner::pass(std::uint32_t site) {
    TakeAnotherProgramsPasses();
    void* const result = PassSite(site);
    check(result == SiteResult(site), "the call's result reaches the game unchanged");
    if (site == InitSiteAddress && settingsInForce) {
        settingsInForce = SettingsReadNow();
    }
    auto jolts = TakeJolts();
    for (const Jolt& jolt : jolts) {
        check(jolt.camera == HostPlace(CameraAddress), "the shake is asked of the game's camera");
    }
    return jolts;
}

std::string ScenarioRunner::tick(const std::vector<std::string>& words) {
    std::size_t at = 1;
    const auto first = ParseVehicle(words, at);
    const auto second = at < words.size() ? ParseVehicle(words, at) : first;
    if (at != words.size()) {
        throw std::invalid_argument("tick takes one or two vehicles");
    }
    SetVehicles(first, second);
    const auto jolts = pass(TickSiteAddress);
    tickRecords.push_back(
        {first, jolts.empty() ? std::nullopt : std::optional<float>(jolts.front().strength),
         settingsInForce});
    return Describe(jolts) + passedThrough();
}

std::string ScenarioRunner::passedThrough() {
    return TakeAnotherProgramsPasses() != 0 ? ", through another program's call" : "";
}

std::string ScenarioRunner::cycle(long cycles) {
    if (!copies.empty() || cycles <= 0) {
        throw std::invalid_argument("cycle takes a positive count, with the plug-in unloaded");
    }
    const auto before = ImageSnapshot();
    // The first loads may set up what the loader keeps for good; every later one must leave the
    // heap as it found it.
    for (int i = 0; i < 2; ++i) {
        check(PluginLibrary(libraryPath).loaded(), "the library loads");
    }
    const std::size_t heapSettled = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < cycles; ++i) {
        const PluginLibrary library(libraryPath);
        if (!library.loaded()) {
            check(false, "load " + std::to_string(i + 2) + " works: " + library.error());
            break;
        }
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    const std::size_t heapAtEnd = HeapInUse();
    check(ImageHolds(before), "loading and unloading leave the image as it was");
    check(heapAtEnd == heapSettled,
          "the heap in use after two loads and unloads is the heap "
          "in use at the end (" +
              std::to_string(heapSettled) + " then " + std::to_string(heapAtEnd) + " bytes)");
    return std::to_string(cycles) + " loads and unloads, " +
           std::to_string(spent.count() / static_cast<double>(cycles)) + " us each";
}

std::string ScenarioRunner::soak(long ticks, long inits) {
    if (inits <= 0 || ticks < inits) {
        throw std::invalid_argument("soak takes more ticks than inits, and at least one init");
    }
    SetVehicles(Vehicle{0, 30.0f}, Vehicle{0, 30.0f});
    const long ticksPerInit = ticks / inits;
    const long settled = std::min(1000L, ticks);
    std::size_t heapSettled = 0;
    long unchanged = 0, shakes = 0;
    for (long pass = 0; pass < ticks; ++pass) {
        if (pass % ticksPerInit == 0 && pass / ticksPerInit < inits) {
            unchanged += PassSite(InitSiteAddress) == SiteResult(InitSiteAddress);
        }
        unchanged += PassSite(TickSiteAddress) == SiteResult(TickSiteAddress);
        shakes += static_cast<long>(ForgetJolts());
        if (pass + 1 == settled) {
            heapSettled = HeapInUse();
        }
    }
    const std::size_t heapAtEnd = HeapInUse();
    if (settingsInForce) {
        settingsInForce = SettingsReadNow();
    }
    check(unchanged == ticks + inits, "every pass returns the game routine's own result");
    check(heapAtEnd == heapSettled, "the heap in use after the first " + std::to_string(settled) +
                                        " passes is the heap in use at the end (" +
                                        std::to_string(heapSettled) + " then " +
                                        std::to_string(heapAtEnd) + " bytes)");
    return std::to_string(ticks) + " ticks and " + std::to_string(inits) + " inits, " +
           std::to_string(shakes) + " shakes";
}

std::string ScenarioRunner::unload(const std::string& name) {
    const auto copy = std::find_if(copies.begin(), copies.end(),
                                   [&name](const LoadedCopy& each) { return each.name == name; });
    if (copy == copies.end()) {
        throw std::invalid_argument("not loaded");
    }
    const bool changedImage = copy->changedImage;
    const auto before = ImageSnapshot();
    copies.erase(copy);
    if (changedImage) {
        settingsInForce.reset();
    }
    if (!changedImage) {
        check(ImageHolds(before), "unloading an inert copy leaves the image as it found it");
    }
    if (changedImage || copies.empty()) {
        check(ImageHolds(imageWithoutThePlugin()),
              "unload leaves the image as it was before load, but for another program's calls");
    }
    return "unloaded; " + SiteStates();
}

// Windows tells the DLLs that the process ends in the opposite order of their loading.
std::string ScenarioRunner::endProcess() {
    const auto before = ImageSnapshot();
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        copy->library->endProcess();
    }
    processEnded = true;
    check(ImageHolds(before), "the end of the process leaves the game's code as it is");
    return "process ended; " + SiteStates();
}

std::string ScenarioRunner::patch(const std::string& site, bool patching) {
    if (patching) {
        PatchSiteAsAnotherProgram(SiteNamed(site));
    } else {
        UnpatchSiteAsAnotherProgram(SiteNamed(site));
    }
    return SiteStates();
}

std::string ScenarioRunner::protectReadExecute(const std::string& site) {
    const std::uint32_t address = SiteNamed(site);
    ProtectReadExecute(reinterpret_cast<std::uintptr_t>(HostPlace(address)), 5);
    readExecuteSites.push_back(address);
    return site + " site's pages read-execute";
}

// The image as it was before the first copy loaded, with the calls another program wrote since
// and still has in place, and the calls the plug-in could not write back: on read-execute pages
// while every protection change is refused.
std::vector<std::uint8_t> ScenarioRunner::imageWithoutThePlugin() const {
    auto image = imageBeforeLoad;
    for (const std::uint32_t site : {TickSiteAddress, InitSiteAddress}) {
        const SiteBytes now = SiteBytesNow(site);
        const bool unwritable = refusingProtection &&
                                std::find(readExecuteSites.begin(), readExecuteSites.end(), site) !=
                                    readExecuteSites.end();
        if (now == AnotherProgramsSiteBytes(site) || unwritable) {
            std::copy(now.begin(), now.end(), image.begin() + (site - HostSpanBegin));
        }
    }
    return image;
}

void ScenarioRunner::check(bool holds, const std::string& what) {
    if (!holds) {
        out << "CHECK FAILED: " << what << '\n';
        allHeld = false;
    }
}
