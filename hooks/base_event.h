#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <utility>

#include "hooks/function_hooker.h"
#include "hooks/hook_store.h"
#include "hooks/scoped_call.h"
#include "host/host_build.h"
#include "platform/calling_convention.h"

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
template <template <typename, std::uint32_t, typename> class Hooker, std::uint32_t... Refs>
class BaseEventI<Hooker, RefList<Refs...>, ArgPick<ArgTypes<>>, void()> {
public:
    using Plain = void (*)();
    struct Handler {
        std::function<void()> handler;
        std::uint32_t id;  // 0: none
        // The function `handler` holds when it holds a plain function pointer: a copy of it
        // could not differ from the original, so it is called in place.
        Plain plain;
    };
    using HandlerList = std::list<Handler>;

    bool patched = false;  // set by the first accepted registration, whatever the build
    HandlerList before;
    HandlerList after;

    // Appends a copy of `handler` to `list` (this event's `before` or `after`). Dropped
    // silently: an empty handler; one whose non-zero id is already on the list; with id 0, a
    // plain function pointer that is already on the list as one.
    void AddHandler(HandlerList& list, const std::function<void()>& handler, std::uint32_t id) {
        if (!handler || IsDuplicate(list, handler, id)) {
            return;
        }
        if (!patched) {
            patched = true;
            PatchAll(RefList<Refs...>{});
        }
        const Plain* const plain = handler.target<Plain>();
        list.push_back({handler, id, plain != nullptr ? *plain : nullptr});
    }

    // Undoes every registration: the handlers go and the sites this event hooked are given
    // back. For a start-up that cannot finish, which must leave nothing hooked.
    void RemoveAll() {
        before.clear();
        after.clear();
        if (patched) {
            patched = false;
            UnpatchAll(RefList<Refs...>{});
        }
    }

    // Runs the `before` handlers, then `next` (which ends in the host's routine), then the
    // `after` handlers, and returns what `next` returned. A handler that throws stops neither
    // the others nor the host's routine: nothing may unwind into the host's code.
    void* Dispatch(const std::function<void*()>& next) { return Around(next); }

private:
    using Previous = patch::direct_callback<void*>::previous_type;

    // The hook callback's two forms: given the next callable, and given the host's routine
    // itself when the event's hook is the only one on its site.
    static void* DispatchThrough(void* event, const std::function<void*()>& next) {
        return static_cast<BaseEventI*>(event)->Dispatch(next);
    }
    static void* VELMORANT_REGISTER_ARGUMENTS DispatchAround(void* event,
                                                             Previous previous) noexcept {
        return static_cast<BaseEventI*>(event)->Around(previous);
    }
    static constexpr patch::direct_callback<void*>::forms HookForms{&DispatchThrough,
                                                                    &DispatchAround};

    // This runs on every game tick, so its shape is measured: the plug-in's own `before` list is
    // empty, and an empty list costs one load and compare here (the size, not the links) while
    // its walk lies out of line.
    template <typename Next>
    void* Around(const Next& next) {
        if (before.size() != 0) {
            RunBefore();
        }
        void* const result = next();
        RunAll(after);
        return result;
    }

    static bool IsDuplicate(const HandlerList& list, const std::function<void()>& handler,
                            std::uint32_t id) {
        const Plain* const pointer = handler.target<Plain>();
        for (const Handler& entry : list) {
            if (id != 0 ? entry.id == id : pointer != nullptr && entry.plain == *pointer) {
                return true;
            }
        }
        return false;
    }

    __attribute__((noinline)) void RunBefore() const { RunAll(before); }

    static void RunAll(const HandlerList& list) {
        for (const Handler& entry : list) {
            if (entry.plain != nullptr) {
                try {
                    entry.plain();
                } catch (...) {
                }
            } else {
                RunCopy(entry.handler);
            }
        }
    }

    // A handler runs as a copy of the stored one, so that a handler with state (a function
    // object, a mutable lambda) starts every pass from its registered state. Out of line: the
    // plug-in's own handlers are plain functions, and the pass should not carry this frame.
    __attribute__((noinline)) static void RunCopy(const std::function<void()>& handler) noexcept {
        try {
            const std::function<void()> copy = handler;
            copy();
        } catch (...) {
        }
    }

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

    // The hooker is made in the store of its site and registers this event's dispatch there (in
    // both forms), so that a registration that runs out of memory part way leaves only what the
    // store can take down. Once per site, however many builds list it, and out of line: it runs
    // once, and each copy is a page of the library that every load maps.
    template <std::uint32_t Site>
    __attribute__((noinline)) void PatchSite() {
        using SiteHooker = Hooker<patch::scoped_call, Site, void*()>;
        HookStore<SiteHooker>().emplace_back().install(
            patch::direct_callback<void*>{&HookForms, this});
    }

    // Takes down the hookers of every entry that names the running build.
    template <std::uint32_t Site, std::uint32_t Build, std::uint32_t Reserved1,
              std::uint32_t Reserved2, std::uint32_t Reserved3, std::uint32_t... Rest>
    static void UnpatchAll(RefList<Site, Build, Reserved1, Reserved2, Reserved3, Rest...>) {
        if (host::HostBuild() == Build) {
            HookStore<Hooker<patch::scoped_call, Site, void*()>>().clear();
        }
        UnpatchAll(RefList<Rest...>{});
    }

    static void UnpatchAll(RefList<>) {}
};

}  // namespace plugin
