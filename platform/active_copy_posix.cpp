#if !defined(_WIN32)

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/active_copy.h"
#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {

namespace {

// The mark is a page of an anonymous memory file mapped nowhere else: the kernel lists its
// mapping under this name, and it is gone once unmapped or with the process.
constexpr char mark_name[] = "velmorant-active-copy";

// Whether the process maps the mark ("/memfd:NAME", and " (deleted)" after it, as the file
// never had a path). Mappings that cannot be learnt count as mapping it: taking the mark then
// could make a second active copy.
bool mark_mapped() {
    const shared_memory_reading reading;
    return posix::shared_mapping_named_now(std::string("/memfd:") + mark_name).value_or(true);
}

std::uintptr_t take_mark() {
    if (mark_mapped()) {
        return 0;
    }
    const int file = ::memfd_create(mark_name, MFD_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    // Never touched, so the file needs no size; the mapping alone keeps it.
    void* const page = ::mmap(nullptr, 1, PROT_NONE, MAP_SHARED, file, 0);
    ::close(file);
    return page == MAP_FAILED ? 0 : reinterpret_cast<std::uintptr_t>(page);
}

}  // namespace

active_copy_mark::active_copy_mark() : token(take_mark()) {}

active_copy_mark::~active_copy_mark() {
    if (held()) {
        ::munmap(reinterpret_cast<void*>(token), 1);
    }
}

}  // namespace platform

#endif
