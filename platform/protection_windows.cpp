#if defined(_WIN32)

#include <windows.h>

#include <optional>

#include "platform/memory.h"

namespace platform {

// Windows reports only the first page's old protection, and restoring applies it to the whole
// range: pages of differing protection in one range all come back with the first one's.
std::optional<protection> lift_protection(std::uintptr_t start, std::size_t length) noexcept {
    DWORD old = 0;
    // A zero length would still change the page holding `start`.
    if (length == 0 ||
        !::VirtualProtect(reinterpret_cast<LPVOID>(start), length, PAGE_EXECUTE_READWRITE, &old)) {
        return std::nullopt;
    }
    return old;
}

void restore_protection(std::uintptr_t start, std::size_t length, protection previous) noexcept {
    DWORD replaced = 0;
    ::VirtualProtect(reinterpret_cast<LPVOID>(start), length, previous, &replaced);
}

}  // namespace platform

#endif
