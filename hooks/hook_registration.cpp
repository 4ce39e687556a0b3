/*
 * Hands each registration's lifecycle to its site's shared manager: attach adds the callback and,
 * when the manager accepts it, redirects the host site moved to the running image; revert or
 * destruction takes it out, writing the site back once none remain.
 */
#include "hooks/hook_registration.h"

#include <utility>

#include "host/host_address.h"

namespace patch {

template <typename R>
hook_registration<R>::hook_registration(
    const std::shared_ptr<call_site_manager<R>>& manager) noexcept
    : manager(manager) {}

template <typename R>
hook_registration<R>::hook_registration(hook_registration&& source) noexcept
    : manager(source.manager) {
    manager->hand_over(&source, this);
}

template <typename R>
hook_registration<R>::~hook_registration() {
    unregister();
}

template <typename R>
void hook_registration<R>::revert() {
    unregister();
}

template <typename R>
void hook_registration<R>::attach(callback_type&& callback, std::uint32_t site,
                                  std::uintptr_t entry) {
    if (manager->add(this, std::move(callback))) {
        manager->redirect(host::HostAddress(site), entry);
    }
}

template <typename R>
void hook_registration<R>::unregister() {
    if (manager->take(this) && manager->empty()) {
        manager->revert();
    }
}

// Compiled only for void*, the instantiation the header declares extern.
template class hook_registration<void*>;

}  // namespace patch
