#pragma once

#include <cstdint>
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

// The one manager of the host call site of the hookers `Hooker`. All it adds to the manager
// every site shares is what must differ per site: `call_hooks`, the routine the rewritten site
// calls, which takes no arguments and finds the manager through the site's own state; and the
// process-wide reference that `instance()` keeps until unload, beside the hookers' ones.
template <typename Patch, typename Hooker, typename R>
class function_hooker_manager final : public call_site_manager<R> {
    static_assert(std::is_same_v<Patch, scoped_call>, "a site's manager rewrites a call");

public:
    static std::shared_ptr<function_hooker_manager> instance() {
        return std::static_pointer_cast<function_hooker_manager>(shared().manager);
    }

    // Runs on every pass of the host through the rewritten site. Nothing may unwind into the
    // host's code, which has no unwind information.
    static R VELMORANT_CDECL call_hooks() noexcept {
        return call_site_manager<R>::run(*state.current);
    }

private:
    friend Hooker;

    function_hooker_manager() noexcept : call_site_manager<R>(state) {}

    static const call_site_reference<R>& shared() {
        static_assert(sizeof(function_hooker_manager) == sizeof(call_site_manager<R>),
                      "made in the room for a site's manager");
        static const call_site_reference<R> reference(::new (call_site_reference<R>::room())
                                                          function_hooker_manager);
        return reference;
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

    function_hooker_base() : hook_registration<R>(manager_type::shared().manager) {}

    // The new hooker takes over the source's registration, which moves to the end of the list;
    // the source is left registered nowhere, and its end changes nothing.
    function_hooker_base(function_hooker_base&&) noexcept = default;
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

    void install(callback_type callback) {
        this->attach(std::move(callback), A,
                     reinterpret_cast<std::uintptr_t>(&base_type::manager_type::call_hooks));
    }
};

}  // namespace patch
