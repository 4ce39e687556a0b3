/*
 * Carries out the fail-alloc event: it refuses the nth allocation or every one from the nth,
 * clears the refusal, or sweeps. A sweep raises n from 1, refusing allocations around a load or a
 * settings pass and checking the host's outcome, and it ends at the first round in which Refused
 * did not grow, which means n was past the round's last allocation. Words it cannot use throw, and
 * the runner reports them as not understood.
 */
#include "scenario_refused_memory.h"

#include <stdexcept>

#include "allocation_refusal.h"

namespace {

constexpr Vehicle Fast{0, 30.0f};
constexpr std::size_t TickSite = GameSiteIndex("tick");
constexpr std::size_t InitSite = GameSiteIndex("init");

// std::stoull throws on a word that is not a number, and 0 is rejected because counting starts at
// 1.
std::uint64_t Count(const std::string& word) {
    const unsigned long long n = std::stoull(word);
    if (n == 0) {
        throw std::invalid_argument("allocations are counted from 1");
    }
    return n;
}

std::string SweepLoad(PluginHost& host, bool refuseTheRest) {
    if (!host.copyNames().empty() || !host.boundBuild()) {
        throw std::invalid_argument("sweep load takes a bound build, with the plug-in unloaded");
    }
    long inactive = 0;
    for (std::uint64_t n = 1;; ++n) {
        // If a load makes 3 allocations, RefuseNth refuses one each in rounds 1 to 3, and round 4
        // refuses nothing, so the sweep stops after checking it.
        const std::uint64_t refusedBefore = refusal::Refused();
        if (refuseTheRest) {
            refusal::RefuseFrom(n);
        } else {
            refusal::RefuseNth(n);
        }
        host.load("");
        refusal::RefuseNone();
        const bool active = !SitesHoldTheGamesCalls();
        inactive += active ? 0 : 1;
        // Init passes before the tick so that the settings are read, and the tick must shake
        // exactly when the load hooked the sites.
        host.pass(InitSite);
        SetVehicles(Fast, Fast);
        const bool shook = !host.pass(TickSite).empty();
        host.check(shook == active,
                   "a tick shakes if and only if the load hooked the sites (load " +
                       std::to_string(n) + ")");
        host.unload("");
        if (refusal::Refused() == refusedBefore) {
            // At least one refusal must have left the plug-in inactive.
            host.check(inactive > 0, "some refused allocation left the plug-in inactive");
            return std::string(refuseTheRest ? "every allocation from each one of a load on"
                                             : "each allocation of a load") +
                   " refused in turn: every load hooked every site or none, every unload gave the "
                   "game its calls back";
        }
    }
}

std::string SweepInit(PluginHost& host) {
    if (!host.copyNames().empty() || !host.boundBuild()) {
        throw std::invalid_argument("sweep init takes a bound build, with the plug-in unloaded");
    }
    // The reference strength comes from a settings pass with no refusal.
    host.load("");
    SetVehicles(Fast, Fast);
    host.pass(InitSite);
    const std::vector<Jolt> loaded = host.pass(TickSite);
    host.check(loaded.size() == 1, "with its settings read, a fast vehicle shakes the camera once");
    long failedLoads = 0;
    for (std::uint64_t n = 1;; ++n) {
        const std::uint64_t refusedBefore = refusal::Refused();
        refusal::RefuseFrom(n);
        host.pass(InitSite);
        refusal::RefuseNone();
        const std::vector<Jolt> jolts = host.pass(TickSite);
        // Exact float comparisons: after each refused settings pass, the tick must give the
        // reference strength or exactly 0.0.
        const bool asRead = jolts.size() == 1 && jolts[0].strength == loaded.at(0).strength;
        const bool zero = jolts.size() == 1 && jolts[0].strength == 0.0f;
        failedLoads += zero ? 1 : 0;
        host.check(asRead || zero, "a settings load refused memory from allocation " +
                                       std::to_string(n) + " on gives the file's settings or 0.0");
        if (refusal::Refused() == refusedBefore) {
            host.check(failedLoads > 0, "some refused allocation failed the settings load");
            host.unload("");
            return "every allocation from each one of a settings load on refused in turn: the "
                   "settings either read whole or 0.0";
        }
    }
}

}  // namespace

std::string RefuseAllocations(PluginHost& host, const std::vector<std::string>& words) {
#if defined(_WIN32)
    throw std::invalid_argument("this host cannot refuse the plug-in's allocations");
#endif
    // words.at throws out_of_range when there is no second word.
    const std::string& how = words.at(1);
    if (how == "off" && words.size() == 2) {
        refusal::RefuseNone();
        return "every allocation granted";
    }
    if (how == "sweep" && words.size() == 3) {
        if (words[2] == "load" || words[2] == "load-from") {
            return SweepLoad(host, words[2] == "load-from");
        }
        if (words[2] == "init") {
            return SweepInit(host);
        }
    }
    // nth and from refusals stay set until `fail-alloc off` or a sweep clears them.
    if ((how == "nth" || how == "from") && words.size() == 3) {
        const std::uint64_t n = Count(words[2]);
        if (how == "nth") {
            refusal::RefuseNth(n);
            return "allocation " + words[2] + " from now refused";
        }
        refusal::RefuseFrom(n);
        return "allocation " + words[2] + " from now and every one after it refused";
    }
    throw std::invalid_argument(
        "fail-alloc takes nth N, from N, off, sweep load, sweep load-from or sweep init");
}
