#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "checker/byte_source.h"

// A file's bytes, read on request. `open()` is false when the file could not be opened as a
// regular file.
class FileBytes : public ByteSource {
public:
    explicit FileBytes(const std::filesystem::path& path);
    bool open() const { return opened; }
    std::uint64_t size() const override { return length; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override;

private:
    mutable std::ifstream stream;
    std::uint64_t length = 0;
    bool opened = false;
};
