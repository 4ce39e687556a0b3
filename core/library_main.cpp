// The loadable library. Loading it runs its start-up: the host references are resolved and
// the plug-in object is built, which hooks the host's two call sites. Unloading runs the
// teardown in the opposite order, which gives the host its call sites back. Nothing is
// exported; nothing else runs.
#include "core/velmorant.h"

namespace {

const Velmorant velmorant;

}  // namespace

#if defined(_WIN32)

#include <windows.h>

// Start-up and teardown are the C runtime's own work around this entry point.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

#endif
