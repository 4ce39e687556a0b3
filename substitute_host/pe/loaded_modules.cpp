#include "pe/loaded_modules.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pe {

namespace {

std::mutex guard;
std::map<std::uintptr_t, std::string> modules;  // base → lower-case file name

}  // namespace

void AddLoadedModule(const std::string& fileName, std::uintptr_t base) {
    std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::lock_guard lock(guard);
    modules[base] = name;
}

void RemoveLoadedModule(std::uintptr_t base) {
    const std::lock_guard lock(guard);
    modules.erase(base);
}

std::optional<std::uintptr_t> LoadedModuleNamed(const std::string& lowerCaseName) {
    const std::lock_guard lock(guard);
    for (const auto& [base, name] : modules) {
        if (name == lowerCaseName) {
            return base;
        }
    }
    return std::nullopt;
}

}  // namespace pe
