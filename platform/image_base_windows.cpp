/*
 * Takes the main program's base from its module handle, which is its load address.
 */
#if defined(_WIN32)

#include <windows.h>

#include "platform/memory.h"

namespace platform {

std::uintptr_t main_image_base() {
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr));
}

}  // namespace platform

#endif
