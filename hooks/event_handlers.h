#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <span>
#include <vector>

#include "hooks/call_site_manager.h"
#include "hooks/direct_callback.h"
#include "hooks/hook_registration.h"

namespace plugin {

// Everything of a hook event but where it hooks, compiled once for every event: its two lists of
// handlers, their registration rules and their dispatch around the host's routine.
class EventHandlers {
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
    using HookCallback = std::function<void*(std::function<void*()>)>;

    bool patched = false;  // set by the first accepted registration, whatever the build
    HandlerList before;
    HandlerList after;

    // Appends a copy of `handler` to `list` (this event's `before` or `after`), hooking the
    // event's sites on the first accepted registration. Dropped silently: an empty handler; one
    // whose non-zero id is already on the list; with id 0, a plain function pointer that is
    // already on the list as one.
    void AddHandler(HandlerList& list, const std::function<void()>& handler, std::uint32_t id);

    // Runs the `before` handlers, then `next` (which ends in the host's routine), then the
    // `after` handlers, and returns what `next` returned. A handler that throws stops neither
    // the others nor the host's routine: nothing may unwind into the host's code.
    void* Dispatch(const std::function<void*()>& next);

    // Undoes every registration: the handlers go and the sites this event hooked are given
    // back. For a start-up that cannot finish, which must leave nothing hooked.
    void RemoveAll();

protected:
    // Where an event hooks in one host build: the call site (a preferred-base address), what
    // makes a hooker in the site's store, and the site's own routine, which the rewritten call
    // calls. An event type's entries are a table of constants, so that the type adds no code of
    // its own to hook them.
    struct SiteEntry {
        std::uint32_t site;
        std::uint32_t build;
        patch::hook_registration<void*>& (*makeHooker)();
        patch::call_site_manager<void*>::function_type entry;
    };

    // Out of line: every event's accessor makes one, and each copy of this would be its own.
    explicit EventHandlers(std::span<const SiteEntry> sites) noexcept;
    ~EventHandlers();

private:
    // Hooks the site of every entry that names the running build, asked afresh for each entry,
    // in the entries' order; run by the first accepted registration.
    void PatchAll();
    // Notes `hooker` for RemoveAll, then registers this event's dispatch through it for `site`.
    void Attach(patch::hook_registration<void*>& hooker, const SiteEntry& site);

    using Previous = patch::direct_callback<void*>::previous_type;

    static void* DispatchThrough(void* event, const std::function<void*()>& next);
    static void* VELMORANT_REGISTER_ARGUMENTS DispatchAround(void* event,
                                                             Previous previous) noexcept;
    static const patch::direct_callback<void*>::forms HookForms;

    template <typename Next>
    void* Around(const Next& next);
    void RunBefore() const;
    static void RunAll(const HandlerList& list);
    static void RunCopy(const std::function<void()>& handler) noexcept;

    [[nodiscard]] static bool Admits(const HandlerList& list, const std::function<void()>& handler,
                                     std::uint32_t id);

    // The callback through which a hooked site dispatches to this event, in both forms: given the
    // next callable, and given the host's routine itself when it is the only hook on its site.
    [[nodiscard]] HookCallback Hook();

    std::span<const SiteEntry> sites;

    // The hookers this event installed; they live in their sites' stores.
    std::vector<patch::hook_registration<void*>*> hookers;
};

}  // namespace plugin
