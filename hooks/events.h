#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "hooks/base_event.h"
#include "host/build_signatures.h"

namespace plugin {

// Where an event hooks, from a table shaped as host::BuildSignatures: the call site `Site` of
// every bound row, in the table's order, as the RefList entries (site, build, 0, 0, 0).
template <const auto& Rows, std::uint32_t host::HostPlaces::*Site>
inline constexpr auto BoundSiteEntries = [] {
    constexpr std::size_t valuesPerEntry = 5;
    std::array<std::uint32_t, valuesPerEntry * host::BoundBuildCount(Rows)> values{};
    std::size_t entry = 0;
    for (const host::BuildSignature& row : Rows) {
        if (row.places) {
            values[entry] = (*row.places).*Site;
            values[entry + 1] = row.build;
            entry += valuesPerEntry;
        }
    }
    return values;
}();

template <const auto& Rows, std::uint32_t host::HostPlaces::*Site, std::size_t... Index>
RefList<BoundSiteEntries<Rows, Site>[Index]...> BoundSiteRefList(std::index_sequence<Index...>);

template <const auto& Rows, std::uint32_t host::HostPlaces::*Site>
using BoundSiteRefs = decltype(BoundSiteRefList<Rows, Site>(
    std::make_index_sequence<BoundSiteEntries<Rows, Site>.size()>{}));

// Runs on every game tick, after the host's routine at the tick site.
using TickEvent = BaseEventI<patch::function_hooker,
                             BoundSiteRefs<host::BuildSignatures, &host::HostPlaces::tickSite>,
                             ArgPick<ArgTypes<>>, void()>;
// Runs when the host loads its settings, after the host's routine at the init site.
using InitEvent = BaseEventI<patch::function_hooker,
                             BoundSiteRefs<host::BuildSignatures, &host::HostPlaces::initSite>,
                             ArgPick<ArgTypes<>>, void()>;

// Each event is created on first use and destroyed at unload, after the hooks it installed.
TickEvent& tickEvent();
InitEvent& initEvent();

}  // namespace plugin
