#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The PE modules loaded now, by file name, for GetModuleHandleA.
namespace pe {

void AddLoadedModule(const std::string& fileName, std::uintptr_t base);
void RemoveLoadedModule(std::uintptr_t base);
// `lowerCaseName` is a file name such as "velmorant.dll", in lower case.
std::optional<std::uintptr_t> LoadedModuleNamed(const std::string& lowerCaseName);

}  // namespace pe
