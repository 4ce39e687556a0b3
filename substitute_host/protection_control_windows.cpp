#if defined(_WIN32)

#include <windows.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "protection_control.h"

namespace {

std::vector<std::pair<std::uintptr_t, std::size_t>> readExecute;

void Protect(std::uintptr_t start, std::size_t length, DWORD protection) {
    DWORD old = 0;
    ::VirtualProtect(reinterpret_cast<void*>(start), length, protection, &old);
}

}  // namespace

void ProtectReadExecute(std::uintptr_t start, std::size_t length) {
    Protect(start, length, PAGE_EXECUTE_READ);
    readExecute.emplace_back(start, length);
}

// The plug-in calls KERNEL32's own VirtualProtect, which this host cannot make refuse.
void RefuseProtectionChanges() {
    throw std::invalid_argument("refusing protection changes is not modelled on Windows");
}

void ResetProtection() {
    for (const auto& [start, length] : readExecute) {
        Protect(start, length, PAGE_EXECUTE_READWRITE);
    }
    readExecute.clear();
}

#endif
