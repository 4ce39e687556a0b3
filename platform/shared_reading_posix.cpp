#if !defined(_WIN32)

#include <optional>
#include <vector>

#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {

namespace {

struct open_reading {
    bool made = false;
    std::optional<std::vector<posix::mapping>> mappings;
};

// A plain pointer: a thread_local with a destructor would keep the library from unloading.
thread_local open_reading* current = nullptr;

}  // namespace

shared_memory_reading::shared_memory_reading() : outermost(current == nullptr) {
    if (outermost) {
        current = new open_reading;
    }
}

shared_memory_reading::~shared_memory_reading() {
    if (outermost) {
        delete current;
        current = nullptr;
    }
}

namespace posix {

std::optional<std::vector<mapping>> mappings_now() {
    if (current == nullptr) {
        return read_mappings();
    }
    if (!current->made) {
        current->mappings = read_mappings();
        current->made = true;
    }
    return current->mappings;
}

}  // namespace posix

}  // namespace platform

#endif
