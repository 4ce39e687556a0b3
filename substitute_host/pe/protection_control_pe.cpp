// The scenario's protection verbs in the PE host: the DLL's VirtualProtect is the stand-in, so
// the host changes protections through it too, and the stand-in is what refuses.
#include <utility>
#include <vector>

#include "pe/stand_in_memory.h"
#include "pe/stand_ins.h"
#include "protection_control.h"

namespace {

std::vector<std::pair<std::uintptr_t, std::size_t>> readExecute;

void Protect(std::uintptr_t start, std::size_t length, win::DWORD protection) {
    win::DWORD old = 0;
    standin::ChangeProtection(reinterpret_cast<void*>(start), length, protection, &old);
}

}  // namespace

void ProtectReadExecute(std::uintptr_t start, std::size_t length) {
    Protect(start, length, win::PAGE_EXECUTE_READ);
    readExecute.emplace_back(start, length);
}

void RefuseProtectionChanges() {
    standin::RefuseProtectionChanges(true);
}

void ResetProtection() {
    standin::RefuseProtectionChanges(false);
    for (const auto& [start, length] : readExecute) {
        Protect(start, length, win::PAGE_EXECUTE_READWRITE);
    }
    readExecute.clear();
}
