#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "plugin_library.h"

// The host's dealings with the plug-in: it lays out a build, loads and unloads copies of the
// plug-in and passes the game's call sites, and checks on its own side what each of these does
// to the game's image. A check that fails is reported on `out` as `CHECK FAILED: ...`.
class PluginHost {
public:
    PluginHost(std::string libraryPath, std::ostream& out);

    // Lays out the image of `build` afresh, its pages writable and nothing refused.
    void present(std::uint32_t build);
    bool boundBuild() const;

    // Loads the plug-in, from `libraryPath` itself (no name) or from a copy of that file named
    // `name`, as a player who installed it twice would have it. Returns whether it loaded.
    bool load(const std::string& name);
    void unload(const std::string& name);
    // The process ends as Windows ends one, each copy told so.
    void endProcess();
    // After the end of the process: the copies go without a word to the plug-in, as what is
    // left of the process does.
    void releaseCopies();
    // Loads and unloads the plug-in `cycles` times after two first cycles; says how long one took.
    std::string cycle(long cycles);

    // Passes `site` as the game does; returns the shakes it caused.
    std::vector<Jolt> pass(std::size_t site);

    // The copies loaded, in load order.
    std::vector<std::string> copyNames() const;
    // Whether a loaded copy changed the image: the active copy.
    bool active() const;

    // The site's pages become read-execute.
    void protectReadExecute(std::size_t site);
    // Every protection change the plug-in asks for from now on is refused.
    void refuseProtection();

    void check(bool holds, const std::string& what);
    bool allHeld() const { return held; }

private:
    struct LoadedCopy {
        std::string name;
        std::unique_ptr<PluginLibrary> library;
        bool changedImage;  // whether its load changed the image
    };

    std::vector<std::uint8_t> imageWithoutThePlugin() const;

    std::string libraryPath;
    std::ostream& out;
    std::uint32_t build = 0;
    std::vector<LoadedCopy> copies;             // in load order
    std::vector<std::uint8_t> imageBeforeLoad;  // before the first of the copies loaded
    std::vector<std::size_t> readExecuteSites;  // made read-execute since the build was laid
    bool refusingProtection = false;
    bool held = true;
};

// What the site holds: "game's call" (the game's own five bytes), "another program's call", or
// "redirected" (anything else).
std::string SiteState(std::size_t site);
// Whether every site holds the game's own call.
bool SitesHoldTheGamesCalls();
