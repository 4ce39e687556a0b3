/*
 * Keeps the loaded PE modules in a map keyed by base, and each function holds the mutex `guard`
 * for its whole body. Every add stamps the module with the next value of a counter.
 * LoadedModulesInOrder sorts by that value, so listing follows load order rather than address.
 */
#include "pe/loaded_modules.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "pe/windows_paths.h"
#include "platform/memory.h"

namespace pe {

namespace {

struct Module {
    std::string name;  // lower case
    std::size_t size;
    bool pinned;
    std::u16string path;
    std::size_t loadOrder;
};

std::mutex guard;
std::map<std::uintptr_t, Module> modules;  // by base
std::optional<std::uintptr_t> program;
std::size_t loads = 0;

}  // namespace

void AddLoadedModule(const std::string& path, std::uintptr_t base, std::size_t size) {
    // With no separator, find_last_of returns npos and npos + 1 wraps to 0, so the whole path is
    // the name: "A.DLL" and "dir/A.DLL" both give "a.dll".
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Named from where it was loaded, as the system keeps it, whatever folder comes later.
    std::u16string windowsPath = WindowsPathOf(path);
    const std::lock_guard lock(guard);
    // Adding at a base already held replaces that entry, clearing its pin and giving it a new load
    // order.
    modules[base] = {name, size, false, std::move(windowsPath), loads++};
}

void RemoveLoadedModule(std::uintptr_t base) {
    const std::lock_guard lock(guard);
    modules.erase(base);
}

std::optional<std::uintptr_t> LoadedModuleNamed(const std::string& lowerCaseName) {
    const std::lock_guard lock(guard);
    for (const auto& [base, module] : modules) {
        if (module.name == lowerCaseName) {
            return base;
        }
    }
    return std::nullopt;
}

std::optional<std::uintptr_t> LoadedModuleHolding(std::uintptr_t address) {
    const std::lock_guard lock(guard);
    for (const auto& [base, module] : modules) {
        // Written as a difference so that base + size cannot overflow; an address below base is
        // excluded by the first test.
        if (address >= base && address - base < module.size) {
            return base;
        }
    }
    return std::nullopt;
}

void PinLoadedModule(std::uintptr_t base) {
    const std::lock_guard lock(guard);
    // std::map::at throws std::out_of_range for a base that was never added.
    modules.at(base).pinned = true;
}

bool IsPinned(std::uintptr_t base) {
    const std::lock_guard lock(guard);
    const auto module = modules.find(base);
    return module != modules.end() && module->second.pinned;
}

void SetProgramModule(std::uintptr_t base) {
    const std::lock_guard lock(guard);
    program = base;
}

std::vector<LoadedModule> LoadedModulesInOrder() {
    const std::lock_guard lock(guard);
    std::vector<std::pair<std::size_t, LoadedModule>> ordered;
    for (const auto& [base, module] : modules) {
        ordered.push_back({module.loadOrder, {module.path, base, module.size}});
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LoadedModule> listed;
    for (auto& [order, module] : ordered) {
        listed.push_back(std::move(module));
    }
    return listed;
}

std::uintptr_t ProgramModule() {
    const std::lock_guard lock(guard);
    // Until SetProgramModule is called, the platform's main image base answers.
    return program ? *program : platform::main_image_base();
}

}  // namespace pe
