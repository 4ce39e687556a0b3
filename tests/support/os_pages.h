#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the operating system itself reports of this process's pages, read here independently
// of the library, so that a fault in the library's reading cannot hide itself.

std::size_t page_size();

// A page's access as the letters "rwx" with "-" for what is missing, or "unmapped" where
// nothing is mapped.
std::string access_at(std::uintptr_t address);

// Sets the access of the pages `start` to `start + length` as letters like access_at's.
bool set_access(std::uintptr_t start, std::size_t length, std::string_view letters);

#if !defined(_WIN32)
// One line of /proc/self/maps.
struct listed_mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string access;
    std::string path;
};

std::vector<listed_mapping> listed_mappings();
#endif
