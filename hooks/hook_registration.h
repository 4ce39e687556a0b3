#pragma once

#include <cstdint>
#include <memory>

#include "hooks/call_site_manager.h"

namespace patch {

// One registration of a hook callback with the manager of a call site, whichever site it is:
// what every hooker does, compiled once. The registration lasts until it is reverted or
// destroyed; the last one of a site to go writes the site back. Not copyable: two owners of one
// registration would each end it.
template <typename R>
class hook_registration {
public:
    using callback_type = typename call_site_manager<R>::callback_type;

    hook_registration(const hook_registration&) = delete;
    hook_registration& operator=(const hook_registration&) = delete;

    ~hook_registration();

    void revert();

    // Registers `callback`; the first registration of the site rewrites the call at the host
    // preferred-base address `site` to call `entry`, the site's own routine.
    void attach(callback_type&& callback, std::uint32_t site, std::uintptr_t entry);

protected:
    explicit hook_registration(const std::shared_ptr<call_site_manager<R>>& manager) noexcept;

    // The new registration takes over the source's, which moves to the end of the list; the
    // source is left registered nowhere, and its end changes nothing.
    hook_registration(hook_registration&& source) noexcept;

private:
    void unregister();

    std::shared_ptr<call_site_manager<R>> manager;
};

extern template class hook_registration<void*>;

}  // namespace patch
