// The loadable library. Loading it runs its start-up: the host references are resolved and
// the plug-in object is built, which hooks the host's two call sites. Unloading runs the
// teardown in the opposite order, which gives the host its call sites back. Nothing is
// exported; nothing else runs.
#include "core/velmorant.h"

#if defined(_WIN32)

#include <windows.h>

#include "platform/runtime_threads.h"

namespace __gnu_cxx {
// The C++ runtime's release of its exception emergency pool, allocated at start-up.
void __freeres();
}  // namespace __gnu_cxx

namespace {

// The C++ runtime lives inside this library, so what it holds for the life of the process
// must go when the library goes, or each load and unload leaves it behind in the host.
// Built ahead of every other object of the library, this is destroyed after all of them.
struct RuntimeRelease {
    RuntimeRelease() = default;
    RuntimeRelease(const RuntimeRelease&) = delete;
    RuntimeRelease& operator=(const RuntimeRelease&) = delete;
    ~RuntimeRelease() {
        __gnu_cxx::__freeres();
        platform::release_thread_library();
    }
};
const RuntimeRelease runtimeRelease __attribute__((init_priority(101)));

}  // namespace

// Start-up and teardown are the C runtime's own work around this entry point; a thread that
// ends while the library is loaded gives back what the runtime kept for it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_THREAD_DETACH) {
        platform::release_thread_values();
    }
    return TRUE;
}

#endif

namespace {

const Velmorant velmorant;

}  // namespace
