// One host as the library may find it, with the call sites the host has: the program presents
// a test image of one build at one base (presented_host), with real protection changes, and
// checks what the library's events and its unload do to the sites. Not run in a host whose
// image leaves most host places unmapped: it has no call sites to run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hooks/events.h"
#include "substitute_host/game_builds.h"
#include "support/host_image.h"
#include "support/presented_host.h"

namespace {

using Log = std::vector<std::string>;
using SiteBytes = std::array<std::uint8_t, 5>;
using AllSites = std::array<SiteBytes, GameSiteCount>;

// The library's events, each with the site it hooks, in the order this test first uses them,
// which creates them: unload destroys them in the opposite order.
struct LibraryEvent {
    std::string_view site;
    void (*addHandler)(const std::function<void()>& handler);
};
const LibraryEvent libraryEvents[] = {
    {"tick",
     [](const std::function<void()>& handler) {
         plugin::tickEvent().AddHandler(plugin::tickEvent().after, handler, 0);
     }},
    {"init",
     [](const std::function<void()>& handler) {
         plugin::initEvent().AddHandler(plugin::initEvent().after, handler, 0);
     }},
};

std::uint32_t placeOf(std::size_t site) {
    return GamePlacesOf(presented_host().build).sites[site];
}

AllSites sitesNow() {
    AllSites bytes;
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        bytes[site] = host_image().site_bytes(placeOf(site));
    }
    return bytes;
}

std::string describe(const AllSites& bytes) {
    std::string text;
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        text += (site == 0 ? "" : ", ") + std::string(gameSites[site].name) + " site " +
                testing::PrintToString(bytes[site]);
    }
    return text;
}

// What every site held when an event's handler was destroyed with the event at unload.
struct Sighting {
    std::size_t event;
    AllSites sites;
};
std::vector<Sighting> sightings;
AllSites original, hooked;

struct UnloadProbe {
    explicit UnloadProbe(std::size_t event) : event(event) {}
    UnloadProbe(const UnloadProbe&) = delete;
    std::size_t event;
    ~UnloadProbe() { sightings.push_back({event, sitesNow()}); }
};

// Runs after the events are gone. They go in the opposite order of their creation, each giving
// its site its own bytes back before its handlers go: so when an event's handlers go, its site
// and those of the events gone before it hold the game's calls, and every other site still
// holds what it held while hooked.
void checkUnload() {
    constexpr std::size_t events = std::size(libraryEvents);
    bool good = sightings.size() == events;
    for (std::size_t i = 0; good && i < events; ++i) {
        const std::size_t event = events - 1 - i;
        AllSites expected = hooked;
        for (std::size_t gone = event; gone < events; ++gone) {
            const std::size_t site = GameSiteIndex(libraryEvents[gone].site);
            expected[site] = original[site];
        }
        good = sightings[i].event == event && sightings[i].sites == expected;
    }
    if (!good) {
        std::fprintf(stderr, "unload left the host's call sites wrong or in the wrong order\n");
        for (const Sighting& seen : sightings) {
            std::fprintf(stderr, "%s event gone: %s\n",
                         std::string(libraryEvents[seen.event].site).c_str(),
                         describe(seen.sites).c_str());
        }
        std::_Exit(1);
    }
}

// The event hooking `site`, if any.
const LibraryEvent* eventAt(std::size_t site) {
    for (const LibraryEvent& event : libraryEvents) {
        if (GameSiteIndex(event.site) == site) {
            return &event;
        }
    }
    return nullptr;
}

TEST(HostScenarioEventsTest, TheEventsHookTheirSitesInBoundBuildsAndUnloadRestoresThem) {
    ASSERT_TRUE(host_image().valid());
    const bool bound = IsBoundGameBuild(presented_host().build);
    original = sitesNow();
    const auto untouched = host_image().snapshot();
    ASSERT_TRUE(host_image().make_read_execute());
    // Registered before the events exist, so that it runs after they are destroyed.
    std::atexit(checkUnload);

    for (std::size_t event = 0; event < std::size(libraryEvents); ++event) {
        auto probe = std::make_shared<UnloadProbe>(event);
        const std::string ran = std::string(libraryEvents[event].site) + " handler";
        libraryEvents[event].addHandler([probe, ran] { call_log().push_back(ran); });
    }
    hooked = sitesNow();

    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        SCOPED_TRACE(std::string(gameSites[site].name) + " site");
        if (bound && eventAt(site) != nullptr) {
            // The game's call now calls into the library, still a call.
            EXPECT_EQ(hooked[site][0], 0xE8);
            EXPECT_NE(hooked[site], original[site]);
        } else {
            EXPECT_EQ(hooked[site], original[site]);
        }
    }
    if (!bound) {
        EXPECT_TRUE(host_image().snapshot() == untouched) << "a foreign build's image changed";
    }

    // Each site passed twice, in turn: each time the game's routine runs, and in a bound build
    // then its event's handler.
    call_log().clear();
    Log expected;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t site = 0; site < GameSiteCount; ++site) {
            EXPECT_EQ(host_image().run_site(placeOf(site)),
                      host_callee_result(static_cast<int>(site)));
            expected.push_back("callee " + std::to_string(site));
            if (bound && eventAt(site) != nullptr) {
                expected.push_back(std::string(eventAt(site)->site) + " handler");
            }
        }
    }
    EXPECT_EQ(call_log(), expected);
}

}  // namespace
