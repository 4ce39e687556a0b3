#pragma once

#include <list>

namespace plugin {

// The process-wide home of the hookers of type H that the events install: it keeps their
// registrations, and with them the rewritten call site, alive until the library unloads. Made
// on first use after the site's manager, and so taken down before its process-wide reference.
template <typename H>
std::list<H>& HookStore() {
    return H::manager_type::template store<H>();
}

}  // namespace plugin
