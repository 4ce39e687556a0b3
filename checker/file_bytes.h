#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pe_image/byte_source.h"
#include "platform/read_only_file.h"

namespace checker {

// A file's bytes, read on request. `open()` is false when the file could not be opened as a
// regular file. `path` is the checker's text (UTF-8 on Windows).
class FileBytes : public pe::ByteSource {
public:
    explicit FileBytes(const std::string& path);
    bool open() const { return length.has_value(); }
    std::uint64_t size() const override { return length.value_or(0); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override;

private:
    mutable platform::read_only_file file;
    std::optional<std::uint64_t> length;
};

}  // namespace checker
