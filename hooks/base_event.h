#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "hooks/event_handlers.h"
#include "hooks/function_hooker.h"
#include "hooks/scoped_call.h"

namespace plugin {

// Where an event hooks, per host build: groups of five values, each (host call site, build id,
// three values reserved for later use).
template <std::uint32_t... Values>
struct RefList {};

// Which arguments of the hooked call reach the handlers; none in this library.
template <typename... Types>
struct ArgTypes {};
template <typename Types>
struct ArgPick {};

template <template <typename, std::uint32_t, typename> class Hooker, typename Refs, typename Pick,
          typename Signature>
class BaseEventI;

// A hook event: handlers run before and after the host routine that a call site called before
// it was hooked. The first accepted registration hooks the event's site for the running host
// build; in a build without an entry no host code is touched and the handlers never run.
// All but where it hooks is the handlers' (EventHandlers), which every event shares: an event
// type adds only the table of its entries, and each site the making of its hooker.
template <template <typename, std::uint32_t, typename> class Hooker, std::uint32_t... Refs>
class BaseEventI<Hooker, RefList<Refs...>, ArgPick<ArgTypes<>>, void()> : public EventHandlers {
public:
    BaseEventI() noexcept : EventHandlers(Sites) {}

private:
    // The hooker that registers this event's dispatch is made in the store of its site, made
    // after the site's manager, and so goes at unload before the manager's process-wide
    // reference. Made there first, it hooks nothing until it is stored: no failure leaves a
    // site rewritten that nothing knows of.
    template <std::uint32_t Site, std::uint32_t Build>
    static constexpr SiteEntry EntryOf() {
        using SiteHooker = Hooker<patch::scoped_call, Site, void*()>;
        using Manager = typename SiteHooker::manager_type;
        return {Site, Build, &Manager::template make_stored<SiteHooker>, &Manager::call_hooks};
    }

    // Read five values at a time: (site, build, three values reserved for later use).
    template <std::size_t... Entry>
    static constexpr auto EntriesOf(std::index_sequence<Entry...>) {
        constexpr std::uint32_t values[] = {Refs..., 0};
        return std::array<SiteEntry, sizeof...(Entry)>{
            EntryOf<values[5 * Entry], values[5 * Entry + 1]>()...};
    }

    static constexpr auto Sites = EntriesOf(std::make_index_sequence<sizeof...(Refs) / 5>{});
};

}  // namespace plugin
