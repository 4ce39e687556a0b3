#if defined(_WIN32)

#include <windows.h>

#include "platform/library_pin.h"

namespace platform {

// A pinned module stays loaded until the process ends, whatever FreeLibrary calls follow; the
// loader honours a pin taken during the module's own DLL_PROCESS_DETACH.
bool keep_this_library_loaded() {
    HMODULE module = nullptr;
    return ::GetModuleHandleExW(
               GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
               reinterpret_cast<LPCWSTR>(&keep_this_library_loaded), &module) != FALSE;
}

}  // namespace platform

#endif
