#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "hooks/call_site_manager.h"
#include "hooks/direct_callback.h"
#include "hooks/hook_registration.h"
#include "hooks/scoped_call.h"
#include "platform/calling_convention.h"

namespace patch {

template <typename Patch, std::uint32_t A, typename S>
class function_hooker;

// The one manager of the host call site of the hookers `Hooker`. All it adds to the manager
// every site shares is what must differ per site: `call_hooks`, the routine the rewritten site
// calls, which takes no arguments and finds the manager through the site's own state; and the
// site's home, one static object made on first use that keeps until unload the process-wide
// reference `instance()` hands out and the store of the site's own hookers.
template <typename Patch, typename Hooker, typename R>
class function_hooker_manager final : public call_site_manager<R> {
    static_assert(std::is_same_v<Patch, scoped_call>, "a site's manager rewrites a call");

public:
    using site_hooker = function_hooker<Patch, Hooker::site, R()>;

    // What only the manager hands out: the right to make a site's own hooker with the site's
    // process-wide reference in hand, so that making it cannot fail.
    class home_key {
        friend function_hooker_manager;
        home_key() = default;
    };

    static std::shared_ptr<function_hooker_manager> instance() {
        return std::static_pointer_cast<function_hooker_manager>(home().reference.manager);
    }

    // The process-wide store of the hookers of type H at this site, made after the site's
    // manager, so that unload takes them down while its process-wide reference still stands: a
    // hooker that cannot give its site back may still need it. The site's own hookers live in
    // the site's home, beside that reference; hookers of any other type in a static of their own.
    template <typename H>
    static std::list<H>& store() {
        if constexpr (std::is_same_v<H, site_hooker>) {
            return home().store;
        } else {
            home();
            static std::list<H> other;
            return other;
        }
    }

    // Makes a hooker of type H at the end of its store, registered nowhere yet. Once per site
    // and type, out of line and made small: it runs once, and each copy is a part of the library
    // that every load maps.
    template <typename H>
    __attribute__((noinline, cold)) static hook_registration<R>& make_stored() {
        if constexpr (std::is_same_v<H, site_hooker>) {
            site_home& made = home();
            return made.store.emplace_back(home_key{}, made.reference.manager);
        } else {
            return store<H>().emplace_back();
        }
    }

    // Runs on every pass of the host through the rewritten site. Nothing may unwind into the
    // host's code, which has no unwind information.
    static R VELMORANT_CDECL call_hooks() noexcept {
        return call_site_manager<R>::run(*state.current);
    }

private:
    friend Hooker;

    function_hooker_manager() noexcept : call_site_manager<R>(state) {}

    // Made together, under one guard and with one registration for unload, which takes the
    // store down first.
    struct site_home {
        call_site_reference<R> reference;
        std::list<site_hooker> store;
    };

    static site_home& home() {
        static_assert(sizeof(function_hooker_manager) == sizeof(call_site_manager<R>),
                      "made in the room for a site's manager");
        static site_home made{
            call_site_reference<R>(::new (call_site_reference<R>::room()) function_hooker_manager),
            {}};
        return made;
    }

    static inline call_site_state<R> state{};
};

// One registration of a hook callback at the host call site `A` (a preferred-base address).
// The registration lasts until the hooker is reverted or destroyed; the last one to go writes
// the site back.
template <typename Patch, std::uint32_t A, typename F, typename R>
class function_hooker_base : public hook_registration<R> {
public:
    using manager_type = function_hooker_manager<Patch, function_hooker_base, R>;
    using callback_type = typename hook_registration<R>::callback_type;
    static constexpr std::uint32_t site = A;

    function_hooker_base() : hook_registration<R>(manager_type::home().reference.manager) {}

    // Made in the site's store by its manager, which holds `manager` already.
    function_hooker_base(typename manager_type::home_key,
                         const std::shared_ptr<call_site_manager<R>>& manager) noexcept
        : hook_registration<R>(manager) {}

    // The new hooker takes over the source's registration, which moves to the end of the list;
    // the source is left registered nowhere, and its end changes nothing.
    function_hooker_base(function_hooker_base&&) noexcept = default;
};

// Hooks the host's call at `A` of a cdecl routine without arguments that returns R.
template <typename Patch, std::uint32_t A, typename R>
class function_hooker<Patch, A, R()>
    : public function_hooker_base<Patch, A, R(VELMORANT_CDECL*)(), R> {
public:
    using base_type = function_hooker_base<Patch, A, R(VELMORANT_CDECL*)(), R>;
    using base_type::base_type;
    using typename base_type::callback_type;

    void install(callback_type callback) {
        this->attach(std::move(callback), A,
                     reinterpret_cast<std::uintptr_t>(&base_type::manager_type::call_hooks));
    }
};

}  // namespace patch
