#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pe_image/byte_source.h"

namespace pe {

// Bytes already in memory, read as a file's would be. It holds a view: the bytes must outlive it.
class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes(bytes) {}
    std::uint64_t size() const override { return bytes.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        if (offset > bytes.size() || out.size() > bytes.size() - offset) {
            return false;
        }
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const std::uint8_t> bytes;
};

}  // namespace pe
