#include "hooks/event_handlers.h"

#include "host/host_build.h"

namespace plugin {

EventHandlers::EventHandlers(std::span<const SiteEntry> sites) noexcept : sites(sites) {}
EventHandlers::~EventHandlers() = default;

void EventHandlers::AddHandler(HandlerList& list, const std::function<void()>& handler,
                               std::uint32_t id) {
    if (!Admits(list, handler, id)) {
        return;
    }
    if (!patched) {
        patched = true;
        PatchAll();
    }
    const Plain* const plain = handler.target<Plain>();
    list.push_back({handler, id, plain != nullptr ? *plain : nullptr});
}

void* EventHandlers::Dispatch(const std::function<void*()>& next) {
    return Around(next);
}

bool EventHandlers::Admits(const HandlerList& list, const std::function<void()>& handler,
                           std::uint32_t id) {
    if (!handler) {
        return false;
    }
    const Plain* const pointer = handler.target<Plain>();
    for (const Handler& entry : list) {
        if (id != 0 ? entry.id == id : pointer != nullptr && entry.plain == *pointer) {
            return false;
        }
    }
    return true;
}

void EventHandlers::RemoveAll() {
    before.clear();
    after.clear();
    patched = false;
    for (patch::hook_registration<void*>* const hooker : hookers) {
        hooker->revert();
    }
    hookers.clear();
}

void EventHandlers::PatchAll() {
    for (const SiteEntry& site : sites) {
        if (host::HostBuild() == site.build) {
            Attach(site.makeHooker(), site);
        }
    }
}

// Noted first: a registration that fails part way may still stand, and RemoveAll must end it.
void EventHandlers::Attach(patch::hook_registration<void*>& hooker, const SiteEntry& site) {
    hookers.push_back(&hooker);
    hooker.attach(Hook(), site.site, reinterpret_cast<std::uintptr_t>(site.entry));
}

EventHandlers::HookCallback EventHandlers::Hook() {
    return patch::direct_callback<void*>{&HookForms, this};
}

void* EventHandlers::DispatchThrough(void* event, const std::function<void*()>& next) {
    return static_cast<EventHandlers*>(event)->Dispatch(next);
}

void* VELMORANT_REGISTER_ARGUMENTS EventHandlers::DispatchAround(void* event,
                                                                 Previous previous) noexcept {
    return static_cast<EventHandlers*>(event)->Around(previous);
}

const patch::direct_callback<void*>::forms EventHandlers::HookForms{&DispatchThrough,
                                                                    &DispatchAround};

inline void EventHandlers::RunAll(const HandlerList& list) {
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

// This runs on every game tick, so its shape is measured: the plug-in's own `before` list is
// empty, and an empty list costs one load and compare here (the size, not the links) while
// its walk lies out of line.
template <typename Next>
void* EventHandlers::Around(const Next& next) {
    if (before.size() != 0) {
        RunBefore();
    }
    void* const result = next();
    RunAll(after);
    return result;
}

__attribute__((noinline)) void EventHandlers::RunBefore() const {
    RunAll(before);
}

// A handler runs as a copy of the stored one, so that a handler with state (a function
// object, a mutable lambda) starts every pass from its registered state. Out of line: the
// plug-in's own handlers are plain functions, and the pass should not carry this frame.
__attribute__((noinline)) void EventHandlers::RunCopy(
    const std::function<void()>& handler) noexcept {
    try {
        const std::function<void()> copy = handler;
        copy();
    } catch (...) {
    }
}

}  // namespace plugin
