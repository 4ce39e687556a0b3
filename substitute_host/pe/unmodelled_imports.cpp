#include "pe/unmodelled_imports.h"

#include <signal.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "pe/run_stop.h"

namespace pe {

namespace {

constexpr std::size_t Page = 0x1000;

// Kept for the life of the process: a bound import may be called as long as the DLL is loaded.
std::mutex guard;
std::map<std::string, void*> routines;
std::map<std::uintptr_t, std::string> variables;  // page → import

[[noreturn]] void StopAt(const char* import) {
    StopRun(std::string("the DLL called ") + import + ", which the PE host does not model");
}

void StopAtVariable(int, siginfo_t* fault, void*) {
    const auto page = reinterpret_cast<std::uintptr_t>(fault->si_addr) / Page * Page;
    const auto found = variables.find(page);
    if (found == variables.end()) {
        // Not ours: the default action, once the handler returns and the access faults again.
        ::signal(SIGSEGV, SIG_DFL);
        return;
    }
    StopRun("the DLL used " + found->second + ", which the PE host does not model");
}

std::uint8_t* Pages(std::size_t size, int protection) {
    void* const pages = ::mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        StopRun("cannot map memory for the unmodelled imports");
    }
    return static_cast<std::uint8_t*>(pages);
}

}  // namespace

void* StoppingRoutine(const std::string& import) {
    const std::lock_guard lock(guard);
    if (const auto found = routines.find(import); found != routines.end()) {
        return found->second;
    }
    // push offset name; mov eax, StopAt; call eax: the name stays put in the map's node.
    constexpr std::size_t CodeSize = 12;
    static std::uint8_t* free = nullptr;
    static std::size_t left = 0;
    if (left < CodeSize) {
        free = Pages(Page, PROT_READ | PROT_WRITE | PROT_EXEC);
        left = Page;
    }
    const auto [entry, added] = routines.emplace(import, free);
    const auto name = reinterpret_cast<std::uint32_t>(entry->first.c_str());
    const auto stop = reinterpret_cast<std::uint32_t>(&StopAt);
    std::uint8_t* code = free;
    code[0] = 0x68;
    std::memcpy(code + 1, &name, 4);
    code[5] = 0xB8;
    std::memcpy(code + 6, &stop, 4);
    code[10] = 0xFF;
    code[11] = 0xD0;
    free += CodeSize;
    left -= CodeSize;
    return entry->second;
}

void* StoppingVariable(const std::string& import) {
    const std::lock_guard lock(guard);
    for (const auto& [page, name] : variables) {
        if (name == import) {
            return reinterpret_cast<void*>(page);
        }
    }
    if (variables.empty()) {
        struct sigaction action {};
        action.sa_sigaction = &StopAtVariable;
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSEGV, &action, nullptr);
    }
    std::uint8_t* const page = Pages(Page, PROT_NONE);
    variables.emplace(reinterpret_cast<std::uintptr_t>(page), import);
    return page;
}

}  // namespace pe
