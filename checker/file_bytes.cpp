#include "checker/file_bytes.h"

#include <filesystem>
#include <limits>
#include <system_error>

FileBytes::FileBytes(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return;
    }
    stream.open(path, std::ios::binary);
    if (!stream) {
        return;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (end < 0) {
        return;
    }
    length = static_cast<std::uint64_t>(end);
    opened = true;
}

bool FileBytes::read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    if (!opened || offset > length || bytes.size() > length - offset ||
        offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
        return false;
    }
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return stream.gcount() == static_cast<std::streamsize>(bytes.size());
}
