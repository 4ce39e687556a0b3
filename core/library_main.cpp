// The loadable library. Loading it runs its start-up, which owns the order of everything the
// library builds: the host references are resolved first and then, in the one active copy of
// the plug-in in the process, the plug-in object is built, which hooks the host's two call
// sites. Unloading runs the teardown in the opposite order, which gives the host its call sites
// back. Nothing is exported; nothing else runs. On Windows the entry point and the release of
// the C++ runtime inside the library frame this (platform/library_entry_windows.cpp).
#include <new>
#include <optional>

#include "core/velmorant.h"
#include "host/host_references.h"
#include "platform/active_copy.h"

namespace core {

namespace {

// Taken before the plug-in hooks anything and, built before it, given up only after unload has
// taken down everything it hooked. A copy that finds the mark taken (the same plug-in
// installed a second time under another name) hooks nothing and stays inert until unloaded:
// two active copies would each shake the camera on every tick and unhook each other's sites.
// A copy whose start-up ran out of memory gives the mark up at once.
std::optional<platform::active_copy_mark>& ActiveCopyMark() {
    static std::optional<platform::active_copy_mark> mark(std::in_place);
    return mark;
}

// Start-up runs inside the host's loading of the library, where an escaping
// exception would end the game: a start-up that cannot get the memory it needs leaves the
// plug-in inactive, with nothing hooked and the mark given up.
std::optional<Velmorant> Start() noexcept {
    try {
        if (!host::ResolveHostReferences()) {
            return std::nullopt;
        }
        if (!ActiveCopyMark()->held()) {
            return std::nullopt;
        }
        return std::optional<Velmorant>(std::in_place);
    } catch (const std::bad_alloc&) {
        Velmorant::TakeDown();
        ActiveCopyMark().reset();
        return std::nullopt;
    }
}

const std::optional<Velmorant> velmorant = Start();

}  // namespace

}  // namespace core
