#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/velmorant.h"
#include "hooks/events.h"
#include "host/host_build.h"
#include "host/host_game.h"
#include "support/counting_protection.h"
#include "support/host_image.h"
#include "support/host_world.h"

using core::Velmorant;
using host::HostBuild;
using host::InitSite;
using host::TickSite;

// A program of its own: the sites stay hooked until the program ends, so which one is hooked
// first shows only in a process where no test has hooked them yet.
namespace {

// The tick site is hooked before the settings site, so that unload, in the reverse order,
// gives the settings site back first. Each site's protection is lifted while it is hooked.
TEST(VelmorantTest, TheTickSiteIsHookedBeforeTheSettingsSite) {
    ASSERT_TRUE(host_image().valid());
    ASSERT_EQ(HostBuild(), 1001u);
    lay_host_routines(host_image());
    ASSERT_FALSE(plugin::tickEvent().patched || plugin::initEvent().patched);
    protection_record::clear();

    const Velmorant velmorant;
    const auto touches = [](const protection_call& call, std::uint32_t site) {
        const std::uintptr_t at = host_image().at(site);
        return call.lift && call.start <= at && at - call.start < call.length;
    };
    std::vector<std::string> sites;
    for (const protection_call& call : protection_record::calls()) {
        const std::string site = touches(call, TickSite)   ? "tick"
                                 : touches(call, InitSite) ? "settings"
                                                           : "";
        if (!site.empty() && (sites.empty() || sites.back() != site)) {
            sites.push_back(site);
        }
    }
    EXPECT_EQ(sites, (std::vector<std::string>{"tick", "settings"}));
}

}  // namespace
