/*
 * Reads ranges of a file, bounded by the size measured when it was opened.
 */
#include "checker/file_bytes.h"

#include "checker/system_services.h"

namespace checker {

FileBytes::FileBytes(const std::string& path)
    : file(platform::utf8_name{FileSystemName(path)}), length(file.size()) {}

bool FileBytes::read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    // The size is checked against what remains past `offset`, so no sum can overflow, and a file
    // that did not open reads nothing.
    if (!length || offset > *length || bytes.size() > *length - offset) {
        return false;
    }
    return file.read_at(offset, reinterpret_cast<char*>(bytes.data()), bytes.size()) ==
           bytes.size();
}

}  // namespace checker
