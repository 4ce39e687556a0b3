#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "hooks/direct_callback.h"
#include "hooks/scoped_call.h"
#include "platform/calling_convention.h"

namespace patch {

template <typename R>
class call_site_manager;

template <typename R>
struct call_site_state;
template <typename R>
class call_site_reference;
template <typename R>
struct chain_link;

// The manager of a host call site, whichever site it is: the site's rewrite (`rewrite`), the
// callee the site called before (`previous`) and the registered hook callbacks, which `run` runs
// around `previous` on every pass. Compiled once for every site; what differs per site is only
// the entry the rewritten site calls and the state that leads it there (call_site_state). Not
// polymorphic, so that a site's own type adds no table, type name or destructor of its own, and
// so never destroyed as such: the last reference retires it (see retire), unless its site could
// not be given back (see revert).
template <typename R>
class call_site_manager {
public:
    using function_type = R(VELMORANT_CDECL*)();
    using next_type = std::function<R()>;
    using callback_type = std::function<R(next_type)>;
    // Who registered a callback: the identity of a hooker, which the manager never reaches
    // through it.
    using registrant = const void*;

    call_site_manager(const call_site_manager&) = delete;
    call_site_manager& operator=(const call_site_manager&) = delete;

    // Registers `callback` for `hooker`, replacing its earlier callback in place, or appends
    // it. An empty callback is refused, as it could only fail when the host calls the site.
    [[nodiscard]] bool add(registrant hooker, callback_type callback);

    // Takes `hooker`'s entry out, handing back its callback; never touches the site.
    [[nodiscard]] std::optional<callback_type> take(registrant hooker);

    // Gives `from`'s entry to `to` and moves it to the end of the list; nothing when `from` has
    // none. It allocates nothing, so a registration cannot be lost on the way.
    void hand_over(registrant from, registrant to) noexcept;

    [[nodiscard]] bool empty() const { return hooks.empty(); }

    // Saves the bytes at `address` as the rewrite's own, first writing back what it held.
    void capture(std::uintptr_t address, std::size_t length, bool unprotect);

    // Rewrites `site` to call `entry`, unless it is already so. A site that cannot be
    // rewritten (see scoped_call) stays as the host had it, and stays unredirected.
    // A kept manager's site still leads here, so it is redirected again as it stands: a fresh
    // rewrite would take another patcher's routine, which calls back here, as `previous`.
    void redirect(std::uintptr_t site, std::uintptr_t entry);

    // Drops every registration and writes the site back; nothing at all when not redirected.
    // A site that cannot be written back, or must not be as another patcher's call has taken
    // its place and may call through to ours, still leads to its entry. The manager then stays
    // for the rest of the process, with no hooks and its `previous`, so that the entry passes
    // straight to the routine the site called, running no handler; and the library stays loaded
    // around it. This runs in the library's teardown too: the manager is then not retired with
    // its last reference, and what the entry reads stays as it is.
    void revert();

    // One pass of the host through the rewritten site. The callback appended last runs
    // outermost; each one's next callable runs the one appended before it, and the first one's
    // runs `previous`. A callback that does not call its next callable suppresses the callee.
    // A site whose only hook has a direct form runs that form on `previous` and nothing else:
    // the pass every tick makes, inlined into each site's entry. Everything else goes the
    // general way, out of line, and builds no chain: each next callable is made only as its
    // callback is called, and fits in std::function's own storage, so no pass allocates.
    static R run(const call_site_manager& manager) {
        if (const direct_form& direct = manager.direct; direct.call != nullptr) {
            return direct.call(direct.context, manager.previous);
        }
        return call_general(manager);
    }

protected:
    // The manager of the site whose state is `site`, which leads the site's entry here until the
    // manager is retired.
    explicit call_site_manager(call_site_state<R>& site) noexcept;

private:
    friend class call_site_reference<R>;
    friend struct chain_link<R>;

    using direct_type = typename direct_callback<R>::direct_type;

    // The direct form of the only hook, when it has one; `call` is null otherwise.
    struct direct_form {
        direct_type call = nullptr;
        void* context = nullptr;
    };

    // A callback that throws ends the process here: nothing may unwind into the host's code,
    // which has no unwind information. Given its argument in a register, so that each site's
    // entry passes it on with a jump and keeps no frame of its own.
    static R VELMORANT_REGISTER_ARGUMENTS call_general(const call_site_manager& manager) noexcept;
    // Runs the callbacks of the first `count` entries, the last of them outermost, around
    // `previous`.
    R run_first(std::size_t count) const;
    // What the last reference does in place of destroying the manager: it lets go of the hooks
    // and of the rewrite, and the site's entry no longer leads here. A kept manager stays.
    static void retire(call_site_manager* manager) noexcept;
    void drop_hooks() noexcept;
    void cache_direct_form();
    void keep_for_good();
    auto find(registrant hooker);

    call_site_state<R>* site;
    scoped_call rewrite;
    function_type previous = nullptr;
    std::vector<std::pair<registrant, callback_type>> hooks;
    direct_form direct;
    bool is_redirected = false;
    bool kept = false;
};

// What the entry of one call site reads to find its manager. One per site, static and
// zero-initialised: the entry reads it without a guard.
template <typename R>
struct call_site_state {
    call_site_manager<R>* current;
};

// The process-wide reference to the manager of a site, made with it on first use and released
// at unload, after the site's hookers.
template <typename R>
class call_site_reference {
public:
    // Room for a site's manager, which the site makes there as its own type.
    [[nodiscard]] static void* room();

    // Becomes the first owner of `made`, just made in room().
    explicit call_site_reference(call_site_manager<R>* made);
    call_site_reference(const call_site_reference&) = delete;
    call_site_reference& operator=(const call_site_reference&) = delete;
    ~call_site_reference();

    const std::shared_ptr<call_site_manager<R>> manager;
};

extern template class call_site_manager<void*>;
extern template class call_site_reference<void*>;

}  // namespace patch
