#include "hooks/call_site_manager.h"

#include <algorithm>
#include <new>

#include "hooks/library_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace patch {

template <typename R>
call_site_manager<R>::call_site_manager(call_site_state<R>& site) noexcept : site(&site) {
    site.current = this;
}

// The manager lets go of all it holds, so that its storage goes without its destructor, which
// would be its site's own.
template <typename R>
void call_site_manager<R>::retire(call_site_manager* manager) noexcept {
    if (manager->kept) {
        return;
    }
    manager->site->current = nullptr;
    manager->drop_hooks();
    manager->rewrite.revert();
    ::operator delete(manager);
}

template <typename R>
void* call_site_reference<R>::room() {
    return ::operator new(sizeof(call_site_manager<R>));
}

// A manager that runs out of memory here is retired before the failure goes on.
template <typename R>
call_site_reference<R>::call_site_reference(call_site_manager<R>* made)
    : manager(made, &call_site_manager<R>::retire) {}

template <typename R>
call_site_reference<R>::~call_site_reference() = default;

template <typename R>
auto call_site_manager<R>::find(registrant hooker) {
    auto entry = hooks.begin();
    while (entry != hooks.end() && entry->first != hooker) {
        ++entry;
    }
    return entry;
}

template <typename R>
bool call_site_manager<R>::add(registrant hooker, callback_type callback) {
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

template <typename R>
auto call_site_manager<R>::take(registrant hooker) -> std::optional<callback_type> {
    const auto entry = find(hooker);
    if (entry == hooks.end()) {
        return std::nullopt;
    }
    std::optional<callback_type> callback(std::move(entry->second));
    hooks.erase(entry);
    cache_direct_form();
    return callback;
}

// Moving std::function allocates nothing and cannot throw, and neither can the rotation.
template <typename R>
void call_site_manager<R>::hand_over(registrant from, registrant to) noexcept {
    if (const auto entry = find(from); entry != hooks.end()) {
        entry->first = to;
        std::rotate(entry, entry + 1, hooks.end());
    }
}

template <typename R>
void call_site_manager<R>::capture(std::uintptr_t address, std::size_t length, bool unprotect) {
    rewrite.capture(address, length, unprotect);
}

template <typename R>
void call_site_manager<R>::redirect(std::uintptr_t site, std::uintptr_t entry) {
    if (is_redirected) {
        return;
    }
    if (kept) {
        is_redirected = true;
        return;
    }
    if (const std::optional<std::uintptr_t> callee = rewrite.redirect_call(site, entry, true)) {
        previous = reinterpret_cast<function_type>(*callee);
        is_redirected = true;
    }
}

template <typename R>
void call_site_manager<R>::revert() {
    if (!is_redirected) {
        return;
    }
    is_redirected = false;
    drop_hooks();
    rewrite.revert();
    if (rewrite.stranded()) {
        keep_for_good();
    }
}

// The next callable a callback receives: the manager, and how many entries are left to run
// inside that callback. Two words, so std::function holds it in its own storage.
//
// A callback may keep a copy of its next callable and call it after its pass: the count is
// checked against the list as it then stands, so a copy called after the list has shrunk runs
// `previous` and reads no entry that is gone. Like any next callable, a copy must not be called
// once its site's hookers are all gone and the manager with them. The list must not change
// while a pass of its site runs (it changes at start-up and unload): an entry added or taken out
// may move the callback that is running.
template <typename R>
struct chain_link {
    const call_site_manager<R>* manager;
    std::size_t remaining;

    R operator()() const { return manager->run_first(remaining); }
};

template <typename R>
R call_site_manager<R>::run_first(std::size_t count) const {
    if (count == 0 || count > hooks.size()) {
        return previous();
    }
    const callback_type& callback = hooks[count - 1].second;
    // add() lets no empty callback in: the emptiness test of the call can go.
    if (!callback) {
        __builtin_unreachable();
    }
    return callback(next_type(chain_link<R>{this, count - 1}));
}

template <typename R>
R VELMORANT_REGISTER_ARGUMENTS
call_site_manager<R>::call_general(const call_site_manager& manager) noexcept {
    return manager.run_first(manager.hooks.size());
}

// The list's storage goes too: a retired manager's destructor never runs to free it.
template <typename R>
void call_site_manager<R>::drop_hooks() noexcept {
    decltype(hooks)().swap(hooks);
    cache_direct_form();
}

// Called whenever the list changes: the direct form is cached exactly while the list holds
// one entry and that entry's callback has one.
template <typename R>
void call_site_manager<R>::cache_direct_form() {
    direct = {};
    if (hooks.size() != 1) {
        return;
    }
    if (const auto* const callback = hooks.front().second.template target<direct_callback<R>>()) {
        direct = {callback->form->direct, callback->context};
    }
}

// The manager stays as it is for the rest of the process, and the library with it.
template <typename R>
void call_site_manager<R>::keep_for_good() {
    if (kept) {
        return;
    }
    kept = true;
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker stops reading the data of a library its loader has let go of, though it
    // stays mapped and its entry still reads the manager: it is told the manager is meant to stay.
    __lsan_ignore_object(this);
#endif
    keep_library_loaded();
}

template class call_site_manager<void*>;
template class call_site_reference<void*>;

}  // namespace patch
