/*
 * Reads and sets page access straight from the operating system. On Windows it uses VirtualQuery
 * and VirtualProtect, with a table between letters and protection values. Elsewhere it parses
 * /proc/self/maps to read access and calls mprotect to set it. Both sides use the same three
 * letters, so a test can read back what it set.
 */
#include "support/os_pages.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

#if defined(_WIN32)

namespace {

struct access_flags {
    std::string_view letters;
    DWORD flags;
};
// Protection values are compared whole, so a value with any extra bits set matches no entry.
constexpr access_flags windows_access[] = {
    {"---", PAGE_NOACCESS},     {"r--", PAGE_READONLY},          {"rw-", PAGE_READWRITE},
    {"r-x", PAGE_EXECUTE_READ}, {"rwx", PAGE_EXECUTE_READWRITE},
};

}  // namespace

std::size_t page_size() {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    return system.dwPageSize;
}

std::string access_at(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION region{};
    // Reserved or free pages count as unmapped, and only committed pages have an access.
    if (::VirtualQuery(reinterpret_cast<LPCVOID>(address), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT) {
        return "unmapped";
    }
    for (const auto& [letters, flags] : windows_access) {
        if (region.Protect == flags) {
            return std::string(letters);
        }
    }
    // Any other value comes back as its number, so a failing test shows it.
    return "protection " + std::to_string(region.Protect);
}

bool set_access(std::uintptr_t start, std::size_t length, std::string_view letters) {
    for (const auto& [known, flags] : windows_access) {
        DWORD old = 0;
        // Letters outside the table fall through to false without changing anything.
        if (letters == known) {
            return ::VirtualProtect(reinterpret_cast<LPVOID>(start), length, flags, &old);
        }
    }
    return false;
}

#else

std::vector<listed_mapping> listed_mappings() {
    std::vector<listed_mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        listed_mapping mapping;
        char dash = 0;
        std::string flags;
        std::string offset;
        std::string device;
        std::string inode;
        // The fields are start-end, permissions, offset, device, inode and path, with the
        // addresses in hex. std::ws skips the gap, so a path holding spaces, or no path at all, is
        // read whole.
        fields >> std::hex >> mapping.start >> dash >> mapping.end >> flags >> offset >> device >>
            inode >> std::ws;
        std::getline(fields, mapping.path);
        // Keeps the rwx letters and drops the fourth, which marks the mapping private or shared.
        mapping.access = flags.substr(0, 3);
        mappings.push_back(mapping);
    }
    return mappings;
}

std::size_t page_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::string access_at(std::uintptr_t address) {
    // Rereads the whole map on every call, so changes made since the last call show.
    for (const listed_mapping& mapping : listed_mappings()) {
        if (mapping.start <= address && address < mapping.end) {
            return mapping.access;
        }
    }
    return "unmapped";
}

bool set_access(std::uintptr_t start, std::size_t length, std::string_view letters) {
    // Expects at least three letters, and anything other than r, w or x in a place leaves that
    // access off.
    const int flags = (letters[0] == 'r' ? PROT_READ : 0) | (letters[1] == 'w' ? PROT_WRITE : 0) |
                      (letters[2] == 'x' ? PROT_EXEC : 0);
    return ::mprotect(reinterpret_cast<void*>(start), length, flags) == 0;
}

#endif
