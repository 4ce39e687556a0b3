// The Windows library's entry point and the release of what its C++ runtime holds, both for
// the runtime that lives inside the library: core/library_main.cpp is the library's own
// start-up and teardown, which this frames.
#if defined(_WIN32)

#include <windows.h>

#include "platform/exception_records.h"
#include "platform/process_end.h"
#include "platform/runtime_threads.h"

namespace {

// The C++ runtime lives inside this library, so what it holds for the life of the process
// must go when the library goes, or each load and unload leaves it behind in the host.
// The one object of the library built ahead of the others (the library's start-up is
// otherwise in core/library_main.cpp, in order): this is destroyed after all of them.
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
