/*
 * Drives the plug-in through a scenario and checks from the host's side what it does to the game's
 * image. present lays out a build. load and unload keep copies in load order and compare
 * ImageSnapshot results with imageBeforeLoad. That image is recorded at the first load, and
 * imageWithoutThePlugin adjusts it for sites that another program or refused protection left
 * changed. Failed checks never throw: check reports them on out and clears held for allHeld.
 */
#include "plugin_host.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "allocation_refusal.h"
#include "heap_in_use.h"
#include "host_span.h"
#include "protection_control.h"

namespace fs = std::filesystem;

// Any bytes other than the two known calls count as redirected.
std::string SiteState(std::size_t site) {
    const SiteBytes now = SiteBytesNow(site);
    return now == GameSiteBytes(site)              ? "game's call"
           : now == AnotherProgramsSiteBytes(site) ? "another program's call"
                                                   : "redirected";
}

bool SitesHoldTheGamesCalls() {
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        if (SiteBytesNow(site) != GameSiteBytes(site)) {
            return false;
        }
    }
    return true;
}

PluginHost::PluginHost(std::string libraryPath, std::ostream& out)
    : libraryPath(std::move(libraryPath)), out(out) {}

// Throws while a copy is loaded, so the recorded images always belong to the build laid out now.
void PluginHost::present(std::uint32_t presented) {
    if (!copies.empty()) {
        throw std::invalid_argument("the plug-in is loaded");
    }
    if (!IsPresentedGameBuild(presented)) {
        throw std::invalid_argument("no such build");
    }
    build = presented;
    // Protection is reset first, so pages made read-execute for the previous build are writable
    // again when PresentBuild lays out the new one.
    ResetProtection();
    readExecuteSites.clear();
    refusingProtection = false;
    PresentBuild(build);
}

bool PluginHost::boundBuild() const {
    return IsBoundGameBuild(build);
}

bool PluginHost::load(const std::string& name) {
    if (std::any_of(copies.begin(), copies.end(),
                    [&name](const LoadedCopy& copy) { return copy.name == name; })) {
        throw std::invalid_argument("already loaded");
    }
    // No name loads libraryPath itself. Otherwise name "second" with a path ending in ".so" gives
    // "second.so" in the current folder, replacing any older copy of that name.
    std::string path = libraryPath;
    if (!name.empty()) {
        // The same file under another name, beside the first.
        path = fs::absolute(name + fs::path(libraryPath).extension().string()).string();
        fs::remove(path);
        fs::copy_file(libraryPath, path);
    }
    // Taken before loading, so the checks below judge what this copy alone changed.
    const bool anotherActive = active();
    const auto before = ImageSnapshot();
    // Recorded only for the first copy: the image with no copy loaded, which unload compares
    // against.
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
        return false;
    }
    // With another copy active, this one must stay inert. After a refused allocation, an untouched
    // image is accepted. Otherwise a bound build needs every site to start with 0xE8, the x86
    // relative call, and an unknown build must stay untouched.
    const bool untouched = ImageHolds(before);
    if (anotherActive) {
        check(untouched,
              "a copy loaded while another copy is active leaves the image as it found it");
    } else if (refusal::Refused() != refusedBefore && untouched) {
        // A plug-in refused memory at start-up may stay inactive, having touched nothing.
    } else if (boundBuild()) {
        for (std::size_t site = 0; site < GameSiteCount; ++site) {
            check(SiteBytesNow(site)[0] == 0xE8 && SiteState(site) == "redirected",
                  "the " + std::string(gameSites[site].name) + " site calls the plug-in");
        }
    } else {
        check(untouched, "a build the plug-in does not know is untouched");
    }
    // changedImage marks the copy that active() counts; a failed load above adds no entry.
    copies.push_back({name, std::move(library), !untouched});
    return true;
}

void PluginHost::unload(const std::string& name) {
    const auto copy = std::find_if(copies.begin(), copies.end(),
                                   [&name](const LoadedCopy& each) { return each.name == name; });
    if (copy == copies.end()) {
        throw std::invalid_argument("not loaded");
    }
    // Read before erase, which destroys the copy and so unloads its library.
    const bool changedImage = copy->changedImage;
    const auto before = ImageSnapshot();
    copies.erase(copy);
    if (!changedImage) {
        check(ImageHolds(before), "unloading an inert copy leaves the image as it found it");
    }
    // After the active copy or the last copy goes, only bytes another program owns or the plug-in
    // could not restore may differ from the image before the first load.
    if (changedImage || copies.empty()) {
        check(ImageHolds(imageWithoutThePlugin()),
              "unload leaves the image as it was before load, but for another program's calls");
    }
}

// Windows tells the DLLs that the process ends in the opposite order of their loading.
void PluginHost::endProcess() {
    const auto before = ImageSnapshot();
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        copy->library->endProcess();
    }
    check(ImageHolds(before), "the end of the process leaves the game's code as it is");
}

// Each PluginLibrary's destructor unloads it, with no end-of-process call.
void PluginHost::releaseCopies() {
    copies.clear();
}

std::string PluginHost::cycle(long cycles) {
    // A positive count also keeps the per-cycle average below from dividing by zero.
    if (!copies.empty() || cycles <= 0) {
        throw std::invalid_argument("cycle takes a positive count, with the plug-in unloaded");
    }
    const auto before = ImageSnapshot();
    // The first loads may set up what the loader keeps for good; every later one must leave the
    // heap as it found it.
    for (int i = 0; i < 2; ++i) {
        check(PluginLibrary(libraryPath).loaded(), "the library loads");
    }
    // The baseline follows the two warm-up cycles, so only later leaks move it.
    const std::size_t heapSettled = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < cycles; ++i) {
        // Destroyed at the end of each iteration, so every pass loads and unloads.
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
    // std::to_string prints six decimals: 1000 cycles in 2500 us gives "1000 loads and unloads,
    // 2.500000 us each".
    return std::to_string(cycles) + " loads and unloads, " +
           std::to_string(spent.count() / static_cast<double>(cycles)) + " us each";
}

std::vector<Jolt> PluginHost::pass(std::size_t site) {
    TakeAnotherProgramsPasses();
    void* const result = PassSite(site);
    check(result == SiteResult(site), "the call's result reaches the game unchanged");
    auto jolts = TakeJolts();
    for (const Jolt& jolt : jolts) {
        check(jolt.camera == HostPlace(PresentedPlaces().camera),
              "the shake is asked of the game's camera");
    }
    return jolts;
}

std::vector<std::string> PluginHost::copyNames() const {
    std::vector<std::string> names;
    for (const LoadedCopy& copy : copies) {
        names.push_back(copy.name);
    }
    return names;
}

bool PluginHost::active() const {
    return std::any_of(copies.begin(), copies.end(),
                       [](const LoadedCopy& copy) { return copy.changedImage; });
}

// Five bytes are the site's call. The site is remembered so imageWithoutThePlugin can excuse it
// while refusals are on.
void PluginHost::protectReadExecute(std::size_t site) {
    ProtectReadExecute(reinterpret_cast<std::uintptr_t>(HostPlace(PresentedPlaces().sites[site])),
                       5);
    readExecuteSites.push_back(site);
}

// RefuseProtectionChanges does the refusing; the flag only tells imageWithoutThePlugin which
// read-execute sites could not be restored.
void PluginHost::refuseProtection() {
    RefuseProtectionChanges();
    refusingProtection = true;
}

// The image as it was before the first copy loaded, with the calls another program wrote since
// and still has in place, and the calls the plug-in could not write back: on read-execute pages
// while every protection change is refused.
std::vector<std::uint8_t> PluginHost::imageWithoutThePlugin() const {
    auto image = imageBeforeLoad;
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        const SiteBytes now = SiteBytesNow(site);
        const bool unwritable = refusingProtection &&
                                std::find(readExecuteSites.begin(), readExecuteSites.end(), site) !=
                                    readExecuteSites.end();
        if (now == AnotherProgramsSiteBytes(site) || unwritable) {
            // A site's image offset is its presented place less HostSpanBegin: a site at
            // HostSpanBegin + 0x120 overwrites the image from index 0x120.
            std::copy(now.begin(), now.end(),
                      image.begin() + (PresentedPlaces().sites[site] - HostSpanBegin));
        }
    }
    return image;
}

// held never turns true again, so one failure marks the whole run.
void PluginHost::check(bool holds, const std::string& what) {
    if (!holds) {
        out << "CHECK FAILED: " << what << '\n';
        held = false;
    }
}
