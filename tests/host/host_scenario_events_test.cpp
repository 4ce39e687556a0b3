// One host as the library may find it, with the call sites the host has: the program presents
// a test image of one build at one base (presented_host), with real protection changes, and
// checks what the library's two events and its unload do to the sites. A program whose image
// leaves most host places unmapped has no call sites to run and links no copy of this.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hooks/events.h"
#include "host/host_game.h"
#include "substitute_host/game_builds.h"
#include "support/host_image.h"
#include "support/presented_host.h"

using host::InitSite;
using host::TickSite;

namespace {

using Log = std::vector<std::string>;
using SiteBytes = std::array<std::uint8_t, 5>;

const bool bound = IsBoundGameBuild(presented_host.build);

template <std::uint32_t Site>
std::uintptr_t callHooksOf() {
    using Hooker = patch::function_hooker<patch::scoped_call, Site, void*()>;
    return reinterpret_cast<std::uintptr_t>(&Hooker::base_type::manager_type::call_hooks);
}

// What both sites held when a handler was destroyed with its event at unload.
struct Sighting {
    std::string event;
    SiteBytes tick;
    SiteBytes init;
};
std::vector<Sighting> sightings;
SiteBytes originalTick, originalInit;

struct UnloadProbe {
    explicit UnloadProbe(std::string event) : event(std::move(event)) {}
    UnloadProbe(const UnloadProbe&) = delete;
    std::string event;
    ~UnloadProbe() {
        sightings.push_back(
            {event, host_image().site_bytes(TickSite), host_image().site_bytes(InitSite)});
    }
};

std::function<void()> probedHandler(std::string event) {
    auto probe = std::make_shared<UnloadProbe>(std::move(event));
    return [probe] { call_log().push_back(probe->event + " handler"); };
}

// Runs after the events are gone. The init event goes first: by then its site has its own
// bytes back and the tick site is still hooked; then the tick event, with both sites restored.
void checkUnload() {
    const SiteBytes tickWhileHooked =
        bound ? game_code::Call(host_image().at(TickSite), callHooksOf<TickSite>()) : originalTick;
    const bool good = sightings.size() == 2 && sightings[0].event == "init" &&
                      sightings[0].init == originalInit && sightings[0].tick == tickWhileHooked &&
                      sightings[1].event == "tick" && sightings[1].init == originalInit &&
                      sightings[1].tick == originalTick;
    if (!good) {
        std::fprintf(stderr, "unload left the host's call sites wrong or in the wrong order\n");
        for (const auto& seen : sightings) {
            std::fprintf(stderr, "%s event gone: tick site %s, init site %s\n", seen.event.c_str(),
                         testing::PrintToString(seen.tick).c_str(),
                         testing::PrintToString(seen.init).c_str());
        }
        std::_Exit(1);
    }
}

TEST(HostScenarioTest, TheEventsHookTheirSitesInBoundBuildsAndUnloadRestoresThem) {
    ASSERT_TRUE(host_image().valid());
    originalTick = host_image().site_bytes(TickSite);
    originalInit = host_image().site_bytes(InitSite);
    const auto untouched = host_image().snapshot();
    ASSERT_TRUE(host_image().make_read_execute());
    // Registered before the events exist, so that it runs after they are destroyed.
    std::atexit(checkUnload);

    plugin::tickEvent().AddHandler(plugin::tickEvent().after, probedHandler("tick"), 0);
    plugin::initEvent().AddHandler(plugin::initEvent().after, probedHandler("init"), 0);

    if (bound) {
        EXPECT_EQ(host_image().site_bytes(TickSite),
                  game_code::Call(host_image().at(TickSite), callHooksOf<TickSite>()));
        EXPECT_EQ(host_image().site_bytes(InitSite),
                  game_code::Call(host_image().at(InitSite), callHooksOf<InitSite>()));
    } else {
        EXPECT_TRUE(host_image().snapshot() == untouched) << "a foreign build's image changed";
    }

    call_log().clear();
    EXPECT_EQ(host_image().run_site(TickSite), host_callee_result(0));
    EXPECT_EQ(host_image().run_site(InitSite), host_callee_result(1));
    EXPECT_EQ(host_image().run_site(TickSite), host_callee_result(0));
    const Log expected = bound ? Log{"callee 0",     "tick handler", "callee 1",
                                     "init handler", "callee 0",     "tick handler"}
                               : Log{"callee 0", "callee 1", "callee 0"};
    EXPECT_EQ(call_log(), expected);
}

}  // namespace
