#include "checker/velmorant_in_memory.h"

#include <algorithm>
#include <span>
#include <variant>

#include "checker/velmorant_note.h"
#include "pe_image/pe_image.h"

namespace checker {

namespace {

// A module's image read as a file would be: an offset is a distance from its base.
class ModuleBytes final : public pe::ByteSource {
public:
    ModuleBytes(const ProcessMemory& memory, const LoadedModule& module)
        : memory(memory), module(module) {}
    std::uint64_t size() const override { return module.size; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override {
        return offset <= module.size && bytes.size() <= module.size - offset &&
               memory.read(module.base + static_cast<std::uintptr_t>(offset), bytes.data(),
                           bytes.size());
    }

private:
    const ProcessMemory& memory;
    const LoadedModule& module;
};

std::optional<VelmorantMark> WindowsMark(const ModuleBytes& bytes) {
    auto parsed = pe::ParsePeImage(bytes);
    pe::PeImage* const image = std::get_if<pe::PeImage>(&parsed);
    if (!image) {
        return std::nullopt;
    }
    // Loaded, each section lies at its place in the image rather than where the file had it.
    for (pe::PeSection& section : image->sections) {
        section.rawOffset = section.virtualAddress;
        section.rawSize = std::max(section.virtualSize, section.rawSize);
    }
    std::optional<FileVersion> version = ReadFileVersion(*image, bytes);
    if (!version || version->productName != "Velmorant") {
        return std::nullopt;
    }
    return VelmorantMark{std::move(version)};
}

}  // namespace

std::optional<VelmorantMark> VelmorantMarkIn(const ProcessMemory& memory,
                                             const LoadedModule& module) {
    const ModuleBytes bytes(memory, module);
    if (CarriesVelmorantNote(bytes)) {
        return VelmorantMark{};
    }
    return WindowsMark(bytes);
}

}  // namespace checker
