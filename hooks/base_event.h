#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <utility>

#include "hooks/event_handlers.h"
#include "hooks/function_hooker.h"
#include "hooks/hook_store.h"
#include "hooks/scoped_call.h"
#include "host/host_build.h"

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
// All but where it hooks is the handlers' (EventHandlers), which every event shares.
template <template <typename, std::uint32_t, typename> class Hooker, std::uint32_t... Refs>
class BaseEventI<Hooker, RefList<Refs...>, ArgPick<ArgTypes<>>, void()> : public EventHandlers {
public:
    // Appends a copy of `handler` to `list` (this event's `before` or `after`). Dropped
    // silently: an empty handler; one whose non-zero id is already on the list; with id 0, a
    // plain function pointer that is already on the list as one.
    void AddHandler(HandlerList& list, const std::function<void()>& handler, std::uint32_t id) {
        if (!Admits(list, handler, id)) {
            return;
        }
        if (!patched) {
            patched = true;
            PatchAll(RefList<Refs...>{});
        }
        Append(list, handler, id);
    }

private:
    // Hooks the site of every entry that names the running build.
    template <std::uint32_t Site, std::uint32_t Build, std::uint32_t Reserved1,
              std::uint32_t Reserved2, std::uint32_t Reserved3, std::uint32_t... Rest>
    void PatchAll(RefList<Site, Build, Reserved1, Reserved2, Reserved3, Rest...>) {
        if (host::HostBuild() == Build) {
            PatchSite<Site>();
        }
        PatchAll(RefList<Rest...>{});
    }

    void PatchAll(RefList<>) {}

    // The hooker registers this event's dispatch, then goes to the store of its site. Made
    // before the store, it brings the site's manager into being first, and so unload takes the
    // store down while the manager's process-wide reference still stands, then that reference:
    // a hooker that cannot give its site back may still need it. A store that cannot take the
    // hooker in leaves it here, where its end gives the site back. Once per site, however many
    // builds list it, out of line and made small: it runs once, and each copy is a part of the
    // library that every load maps.
    template <std::uint32_t Site>
    __attribute__((noinline, cold)) void PatchSite() {
        using SiteHooker = Hooker<patch::scoped_call, Site, void*()>;
        PrepareToNoteHooker();
        SiteHooker hooker;
        hooker.install(Hook());
        std::list<SiteHooker>& store = HookStore<SiteHooker>();
        store.push_back(std::move(hooker));
        NoteHooker(store.back());
    }
};

}  // namespace plugin
