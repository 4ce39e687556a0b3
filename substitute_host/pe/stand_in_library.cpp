// LoadLibraryA and FreeLibrary as the game calls them, over the PE host's own loader. One load
// maps its own copy of the file; a pinned module outlives its FreeLibrary (see PeModule). The
// DLL's own imports of these two stay unmodelled: it never calls them.
#include <map>
#include <memory>
#include <mutex>

#include "pe/pe_module.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

std::mutex guard;
std::map<std::uintptr_t, std::unique_ptr<pe::PeModule>> loaded;  // by base

}  // namespace

HMODULE VELMORANT_STAND_IN LoadLibraryA(LPCSTR name) {
    auto module = std::make_unique<pe::PeModule>(name);
    if (!module->attached()) {
        pe::LastErrorValue() = ERROR_DLL_INIT_FAILED;
        return nullptr;
    }
    const std::uintptr_t base = module->base();
    const std::lock_guard lock(guard);
    loaded[base] = std::move(module);
    return reinterpret_cast<HMODULE>(base);
}

BOOL VELMORANT_STAND_IN FreeLibrary(HMODULE module) {
    std::unique_ptr<pe::PeModule> freed;
    {
        const std::lock_guard lock(guard);
        const auto entry = loaded.find(reinterpret_cast<std::uintptr_t>(module));
        if (entry == loaded.end()) {
            pe::LastErrorValue() = ERROR_MOD_NOT_FOUND;
            return FALSE;
        }
        freed = std::move(entry->second);
        loaded.erase(entry);
    }
    freed.reset();
    return TRUE;
}

}  // namespace standin

namespace pe {

PeModule& LibraryModule(std::uintptr_t base) {
    const std::lock_guard lock(standin::guard);
    return *standin::loaded.at(base);
}

// Windows tells the DLLs in turn, holding its loader lock.
void ThreadStartsInLibraries() {
    const std::lock_guard lock(standin::guard);
    for (const auto& [base, module] : standin::loaded) {
        module->threadStarts();
    }
}

void ThreadEndsInLibraries() {
    const std::lock_guard lock(standin::guard);
    for (const auto& [base, module] : standin::loaded) {
        module->threadEnds();
    }
}

}  // namespace pe
