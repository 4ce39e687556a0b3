#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "checker/running_game.h"

namespace checker {

// What the live check reads of a running process: the files mapped into it and its memory,
// never more. The checker reads a ProcessView through it; tests give it fixed memory.
class ProcessMemory {
public:
    [[nodiscard]] virtual std::vector<LoadedModule> modules() const = 0;
    // Copies `length` bytes at `address` to `into`; false when any of them cannot be read.
    [[nodiscard]] virtual bool read(std::uintptr_t address, void* into,
                                    std::size_t length) const = 0;

protected:
    ~ProcessMemory() = default;
};

class ViewedProcess final : public ProcessMemory {
public:
    explicit ViewedProcess(const ProcessView& view) : view(view) {}
    std::vector<LoadedModule> modules() const override { return view.modules(); }
    bool read(std::uintptr_t address, void* into, std::size_t length) const override {
        return view.read(address, into, length);
    }

private:
    const ProcessView& view;
};

}  // namespace checker
