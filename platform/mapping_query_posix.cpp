#if !defined(_WIN32)

#include "platform/mapping_query_posix.h"

#include <sys/ioctl.h>
#include <sys/mman.h>

#include <cerrno>

namespace platform::posix {

namespace {

// The kernel's request and its answer, as Linux defines them for /proc/PID/maps (PROCMAP_QUERY);
// the C library's headers of this Debian release predate it.
struct procmap_query {
    std::uint64_t size;
    std::uint64_t query_flags;
    std::uint64_t query_addr;
    std::uint64_t vma_start;
    std::uint64_t vma_end;
    std::uint64_t vma_flags;
    std::uint64_t vma_page_size;
    std::uint64_t vma_offset;
    std::uint64_t inode;
    std::uint32_t dev_major;
    std::uint32_t dev_minor;
    std::uint32_t vma_name_size;
    std::uint32_t build_id_size;
    std::uint64_t vma_name_addr;
    std::uint64_t build_id_addr;
};
static_assert(sizeof(procmap_query) == 104);

constexpr unsigned long procmap_query_request = _IOWR('f', 17, procmap_query);

// Flags of the answer.
constexpr std::uint64_t readable = 0x01;
constexpr std::uint64_t writable = 0x02;
constexpr std::uint64_t executable = 0x04;
// Of the question: the mapping holding the address, or else the next one above it.
constexpr std::uint64_t covering_or_next = 0x10;

}  // namespace

query_answer query_mapping(int maps_file, std::uint64_t address) {
    procmap_query query{};
    query.size = sizeof query;
    query.query_flags = covering_or_next;
    query.query_addr = address;
    if (::ioctl(maps_file, procmap_query_request, &query) != 0) {
        return {errno == ENOENT, std::nullopt};
    }
    return {true, mapping{query.vma_start, query.vma_end,
                          ((query.vma_flags & readable) != 0 ? PROT_READ : 0) |
                              ((query.vma_flags & writable) != 0 ? PROT_WRITE : 0) |
                              ((query.vma_flags & executable) != 0 ? PROT_EXEC : 0)}};
}

}  // namespace platform::posix

#endif
