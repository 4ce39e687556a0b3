#if !defined(_WIN32)

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "protection_control.h"

namespace {

constexpr std::uintptr_t Page = 0x1000;

bool refused = false;
std::vector<std::pair<std::uintptr_t, std::size_t>> readExecute;

int ChangeProtection(void* start, std::size_t length, int protection) {
    return static_cast<int>(::syscall(SYS_mprotect, start, length, protection));
}

}  // namespace

// The C library's mprotect, in place for the whole process (the link exports it, so the
// plug-in's calls land here): refused while the scenario says so, as a policy that forbids
// writable code refuses it.
extern "C" __attribute__((visibility("default"))) int mprotect(void* start, std::size_t length,
                                                               int protection) {
    if (refused) {
        errno = EACCES;
        return -1;
    }
    return ChangeProtection(start, length, protection);
}

void ProtectReadExecute(std::uintptr_t start, std::size_t length) {
    const std::uintptr_t first = start & ~(Page - 1);
    const std::size_t span = (start + length + Page - 1 - first) & ~(Page - 1);
    ChangeProtection(reinterpret_cast<void*>(first), span, PROT_READ | PROT_EXEC);
    readExecute.emplace_back(first, span);
}

void RefuseProtectionChanges() {
    refused = true;
}

void ResetProtection() {
    refused = false;
    for (const auto& [first, span] : readExecute) {
        ChangeProtection(reinterpret_cast<void*>(first), span, PROT_READ | PROT_WRITE | PROT_EXEC);
    }
    readExecute.clear();
}

#endif
