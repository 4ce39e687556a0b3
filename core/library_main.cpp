// The loadable library. Loading it runs its start-up: the host references are resolved and,
// in the one active copy of the plug-in in the process, the plug-in object is built, which
// hooks the host's two call sites. Unloading runs the teardown in the opposite order, which
// gives the host its call sites back. Nothing is exported; nothing else runs.
#include <new>
#include <optional>

#include "core/velmorant.h"
#include "host/host_references.h"
#include "platform/active_copy.h"
#include "platform/memory.h"
#include "platform/process_end.h"

#if defined(_WIN32)

#include <windows.h>

#include "platform/exception_records.h"
#include "platform/runtime_threads.h"

namespace {

// The C++ runtime lives inside this library, so what it holds for the life of the process
// must go when the library goes, or each load and unload leaves it behind in the host.
// Built ahead of every other object of the library, this is destroyed after all of them.
struct RuntimeRelease {
    RuntimeRelease() = default;
    RuntimeRelease(const RuntimeRelease&) = delete;
    RuntimeRelease& operator=(const RuntimeRelease&) = delete;
    ~RuntimeRelease() {
        // A thread gone with the process may hold the thread library's locks, and the process
        // takes back what the runtime holds anyway.
        if (platform::process_ending()) {
            return;
        }
        platform::release_thread_library();
    }
};
const RuntimeRelease runtimeRelease __attribute__((init_priority(101)));

}  // namespace

// Start-up and teardown are the C runtime's own work around this entry point; a thread that
// ends while the library is loaded gives back what the runtime kept for it. A detach with a
// non-null reserved argument is the process ending, which the teardown that follows heeds.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_THREAD_DETACH) {
        platform::release_thread_values();
        platform::release_exception_records();
    } else if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        platform::note_process_ending();
    }
    return TRUE;
}

#endif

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

// Hooking both sites is one operation on the process's memory: the two share what they learn
// of it (see platform::shared_memory_reading). Start-up runs inside the host's loading of the
// library, where an escaping exception would end the game: a start-up that cannot get the
// memory it needs leaves the plug-in inactive, with nothing hooked and the mark given up.
std::optional<Velmorant> Start() noexcept {
    try {
        if (!HostReferencesResolved()) {
            return std::nullopt;
        }
        const platform::shared_memory_reading reading;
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
