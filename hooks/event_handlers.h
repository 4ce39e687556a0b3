#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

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

    // Runs the `before` handlers, then `next` (which ends in the host's routine), then the
    // `after` handlers, and returns what `next` returned. A handler that throws stops neither
    // the others nor the host's routine: nothing may unwind into the host's code.
    void* Dispatch(const std::function<void*()>& next);

    // Undoes every registration: the handlers go and the sites this event hooked are given
    // back. For a start-up that cannot finish, which must leave nothing hooked.
    void RemoveAll();

protected:
    // Out of line: every event's accessor makes one, and each copy of this would be its own.
    EventHandlers() noexcept;
    ~EventHandlers();

    // Whether `handler` may join `list` (this event's `before` or `after`). Refused: an empty
    // handler; one whose non-zero id is already on the list; with id 0, a plain function pointer
    // that is already on the list as one.
    [[nodiscard]] static bool Admits(const HandlerList& list, const std::function<void()>& handler,
                                     std::uint32_t id);

    // Appends a copy of `handler` to `list`.
    static void Append(HandlerList& list, const std::function<void()>& handler, std::uint32_t id);

    // Makes room to note one more hooker, before it hooks anything: noting it cannot then fail.
    void PrepareToNoteHooker();
    // Notes a hooker this event installed, for RemoveAll.
    void NoteHooker(patch::hook_registration<void*>& hooker) noexcept;

    // The callback through which a hooked site dispatches to this event, in both forms: given the
    // next callable, and given the host's routine itself when it is the only hook on its site.
    [[nodiscard]] HookCallback Hook();

private:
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

    // The hookers this event installed; they live in their sites' stores.
    std::vector<patch::hook_registration<void*>*> hookers;
};

}  // namespace plugin
