#pragma once

#include <list>

namespace plugin {

// The process-wide home of the hookers of type H that the events install: it keeps their
// registrations, and with them the rewritten call site, alive until the library unloads.
template <typename H>
std::list<H>& HookStore() {
    static std::list<H> store;
    return store;
}

}  // namespace plugin
