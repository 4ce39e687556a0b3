#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "hooks/library_pin.h"
#include "hooks/scoped_basic.h"
#include "host/host_address.h"
#include "platform/calling_convention.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace patch {

// A hook callback that has, beside the general form every callback has (given the next
// callable), a direct form given the previous routine itself. A manager whose only hook is one of
// these calls the direct form: the pass then builds, calls and destroys no next callable.
// Both forms reach their work through a table shared by every callback of one user type, so
// that the callback is two pointers and fits in std::function's own storage.
template <typename R>
struct direct_callback {
    using previous_type = R(VELMORANT_CDECL*)();
    using direct_type = R(VELMORANT_REGISTER_ARGUMENTS*)(void* context,
                                                         previous_type previous) noexcept;
    struct forms {
        R (*general)(void* context, const std::function<R()>& next);
        direct_type direct;
    };

    const forms* form;
    void* context;

    R operator()(const std::function<R()>& next) const { return form->general(context, next); }
};

// The one manager of a host call site: it owns the site's rewrite, the callee the site called
// before (`previous`) and the registered hook callbacks. `call_hooks` is what the rewritten
// site calls; it runs the callbacks around `previous`. Shared by every hooker of the site and
// by a process-wide reference that `instance()` keeps until unload. A site that cannot be given
// back keeps its manager, and the library, for good (see revert).
template <typename Patch, typename Hooker, typename R>
class function_hooker_manager : public Patch {
public:
    using function_type = R(VELMORANT_CDECL*)();
    using next_type = std::function<R()>;
    using callback_type = std::function<R(next_type)>;

    static std::shared_ptr<function_hooker_manager> instance() { return shared(); }

    ~function_hooker_manager() override { current = nullptr; }

    // Registers `callback` for `hooker`, replacing its earlier callback in place, or appends
    // it. An empty callback is refused, as it could only fail when the host calls the site.
    [[nodiscard]] bool add(const Hooker* hooker, callback_type callback) {
        if (!callback) {
            return false;
        }
        if (const auto entry = find(hooker); entry != hooks.end()) {
            entry->second = std::move(callback);
        } else {
            hooks.emplace_back(hooker, std::move(callback));
        }
        cache_direct_form();
        return true;
    }

    // Takes `hooker`'s entry out, handing back its callback; never touches the site.
    [[nodiscard]] std::optional<callback_type> take(const Hooker* hooker) {
        const auto entry = find(hooker);
        if (entry == hooks.end()) {
            return std::nullopt;
        }
        std::optional<callback_type> callback(std::move(entry->second));
        hooks.erase(entry);
        cache_direct_form();
        return callback;
    }

    [[nodiscard]] bool empty() const { return hooks.empty(); }

    // Rewrites `site` to call `entry`, unless it is already so. A site that cannot be
    // rewritten (see scoped_call) stays as the host had it, and stays unredirected.
    // A kept manager's site still leads here, so it is redirected again as it stands: a fresh
    // rewrite would take another patcher's routine, which calls back here, as `previous`.
    void redirect(std::uintptr_t site, std::uintptr_t entry) {
        if (is_redirected) {
            return;
        }
        if (kept) {
            is_redirected = true;
            return;
        }
        if (const std::optional<std::uintptr_t> callee = this->redirect_call(site, entry, true)) {
            previous = reinterpret_cast<function_type>(*callee);
            is_redirected = true;
        }
    }

    // Drops every registration and writes the site back; nothing at all when not redirected.
    // A site that cannot be written back, or must not be as another patcher's call has taken
    // its place and may call through to ours, still leads to call_hooks. The manager then stays
    // for the rest of the process, with no hooks and its `previous`, so that call_hooks passes
    // straight to the routine the site called, running no handler; and the library stays loaded
    // around it. This runs in the library's teardown too, after which no destructor may free
    // what call_hooks reads.
    void revert() override {
        if (!is_redirected) {
            return;
        }
        is_redirected = false;
        hooks.clear();
        cache_direct_form();
        Patch::revert();
        if (this->stranded()) {
            keep_for_good();
        }
    }

    // Runs on every pass of the host through the rewritten site. The callback appended last
    // runs outermost; each one's next callable runs the one appended before it, and the first
    // one's runs `previous`. A callback that does not call its next callable suppresses the
    // callee. Nothing may unwind into the host's code, which has no unwind information.
    // A site whose only hook has a direct form runs that form on `previous` and nothing else:
    // the pass every tick makes. Everything else goes the general way, out of line.
    static R VELMORANT_CDECL call_hooks() noexcept {
        function_hooker_manager* const manager = current;
        if (const direct_form& direct = manager->direct; direct.call != nullptr) {
            return direct.call(direct.context, manager->previous);
        }
        return call_general(manager);
    }

private:
    using direct_type = typename direct_callback<R>::direct_type;

    // The direct form of the only hook, when it has one; `call` is null otherwise.
    struct direct_form {
        direct_type call = nullptr;
        void* context = nullptr;
    };

    // The innermost next callable: a single pointer, held inside the std::function.
    struct Previous {
        function_hooker_manager* manager;
        R operator()() const { return manager->previous(); }
    };

    // No hook: the callee alone. One: its callback with the innermost next callable, built right
    // where the callback receives it. Two or more: the chain of closures, rebuilt on every pass.
    __attribute__((noinline)) static R call_general(function_hooker_manager* manager) {
        const std::size_t count = manager->hooks.size();
        if (count == 0) {
            return manager->previous();
        }
        if (count == 1) {
            const callback_type& callback = manager->hooks.front().second;
            // add() lets no empty callback in: the emptiness test of the call can go.
            if (!callback) {
                __builtin_unreachable();
            }
            return callback(next_type(Previous{manager}));
        }
        next_type chain = Previous{manager};
        for (const auto& entry : manager->hooks) {
            chain = [callback = entry.second, next = chain] { return callback(next); };
        }
        return chain();
    }

    // Called whenever the list changes: the direct form is cached exactly while the list holds
    // one entry and that entry's callback has one.
    void cache_direct_form() {
        direct = {};
        if (hooks.size() != 1) {
            return;
        }
        if (const auto* const callback =
                hooks.front().second.template target<direct_callback<R>>()) {
            direct = {callback->form->direct, callback->context};
        }
    }

    function_hooker_manager() { current = this; }

    // One more reference to the manager, in storage no destructor frees: it is never destroyed.
    void keep_for_good() {
        if (kept) {
            return;
        }
        kept = true;
        new (keeper) std::shared_ptr<function_hooker_manager>(shared());
#if defined(__SANITIZE_ADDRESS__)
        // The leak checker stops reading the data of a library its loader has let go of, though
        // it stays mapped: it is told where the kept reference lies.
        __lsan_register_root_region(keeper, sizeof keeper);
#endif
        patch::keep_library_loaded();
    }

    static const std::shared_ptr<function_hooker_manager>& shared() {
        static const std::shared_ptr<function_hooker_manager> manager(new function_hooker_manager);
        return manager;
    }

    auto find(const Hooker* hooker) {
        auto entry = hooks.begin();
        while (entry != hooks.end() && entry->first != hooker) {
            ++entry;
        }
        return entry;
    }

    // The site's one manager while it exists, for call_hooks to reach without a guard.
    static inline function_hooker_manager* current = nullptr;
    alignas(std::shared_ptr<function_hooker_manager>) static inline unsigned char keeper[sizeof(
        std::shared_ptr<function_hooker_manager>)];

    function_type previous = nullptr;
    std::list<std::pair<const Hooker*, callback_type>> hooks;
    direct_form direct;
    bool is_redirected = false;
    bool kept = false;
};

// One registration of a hook callback at the host call site `A` (a preferred-base address).
// The registration lasts until the hooker is reverted or destroyed; the last one to go writes
// the site back.
template <typename Patch, std::uint32_t A, typename F, typename R>
class function_hooker_base : public scoped_base {
public:
    using manager_type = function_hooker_manager<Patch, function_hooker_base, R>;
    using callback_type = typename manager_type::callback_type;

    function_hooker_base() : manager(manager_type::instance()) {}

    // The new hooker takes over the source's registration, which moves to the end of the list;
    // the source is left registered nowhere, and its end changes nothing.
    function_hooker_base(function_hooker_base&& source) : manager(source.manager) {
        if (auto callback = manager->take(&source)) {
            // The callback was registered, so it is not empty and is taken in again.
            static_cast<void>(manager->add(this, std::move(*callback)));
        }
    }

    function_hooker_base& operator=(function_hooker_base&&) = delete;

    ~function_hooker_base() override { unregister(); }

    void revert() override { unregister(); }

    virtual void install(callback_type callback) = 0;

protected:
    // Registers `callback`; the first registration of the site rewrites it to call `entry`.
    void attach(callback_type callback, std::uintptr_t entry) {
        if (manager->add(this, std::move(callback))) {
            manager->redirect(host::HostAddress(A), entry);
        }
    }

private:
    void unregister() {
        if (manager->take(this) && manager->empty()) {
            manager->revert();
        }
    }

    std::shared_ptr<manager_type> manager;
};

template <typename Patch, std::uint32_t A, typename S>
class function_hooker;

// Hooks the host's call at `A` of a cdecl routine without arguments that returns R.
template <typename Patch, std::uint32_t A, typename R>
class function_hooker<Patch, A, R()>
    : public function_hooker_base<Patch, A, R(VELMORANT_CDECL*)(), R> {
public:
    using base_type = function_hooker_base<Patch, A, R(VELMORANT_CDECL*)(), R>;
    using typename base_type::callback_type;

    void install(callback_type callback) override {
        this->attach(std::move(callback),
                     reinterpret_cast<std::uintptr_t>(&base_type::manager_type::call_hooks));
    }
};

}  // namespace patch
