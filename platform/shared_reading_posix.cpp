#if !defined(_WIN32)

#include <optional>
#include <string>
#include <vector>

#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {

namespace {

struct open_reading {
    bool listed = false;
    std::optional<std::string> list;
    bool parsed = false;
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

const std::optional<std::string>& mappings_list_now() {
    if (!current->listed) {
        current->list = read_mappings_list();
        current->listed = true;
    }
    return current->list;
}

const std::optional<std::vector<mapping>>& mappings_now() {
    if (!current->parsed) {
        const auto& list = mappings_list_now();
        current->mappings = list ? parse_mappings(*list) : std::nullopt;
        current->parsed = true;
    }
    return current->mappings;
}

}  // namespace posix

}  // namespace platform

#endif
