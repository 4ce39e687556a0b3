#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The PE modules loaded now, by file name and by the range of their image, for
// GetModuleHandleA and GetModuleHandleExW and the module snapshots, and which of them are
// pinned: kept loaded until the process ends, whatever FreeLibrary calls follow.
namespace pe {

// `path` is the module's file, a Linux path (full or relative).
void AddLoadedModule(const std::string& path, std::uintptr_t base, std::size_t size);
void RemoveLoadedModule(std::uintptr_t base);
// `lowerCaseName` is a file name such as "velmorant.dll", in lower case.
std::optional<std::uintptr_t> LoadedModuleNamed(const std::string& lowerCaseName);
// The base of the module whose image holds `address`.
std::optional<std::uintptr_t> LoadedModuleHolding(std::uintptr_t address);
void PinLoadedModule(std::uintptr_t base);
// The program the process runs: the PE host itself, unless it runs a PE program.
void SetProgramModule(std::uintptr_t base);
std::uintptr_t ProgramModule();
bool IsPinned(std::uintptr_t base);

struct LoadedModule {
    std::u16string path;  // full, as Windows names it
    std::uintptr_t base;
    std::size_t size;
};
// Every module loaded now, in the order they were loaded.
std::vector<LoadedModule> LoadedModulesInOrder();

}  // namespace pe
