#if !defined(_WIN32)

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/mapping_query_posix.h"
#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {

namespace {

// Set in a process made by fork, which inherits the open file below: it describes the parent.
std::atomic<bool> forked{false};

// /proc/self/maps, through which the kernel is asked about single mappings: opened at the first
// question and kept until the library is unloaded, as opening it costs as much as several
// questions. A process made by fork opens its own.
class maps_file {
public:
    maps_file() {
        ::pthread_atfork(nullptr, nullptr, [] { forked = true; });
    }
    maps_file(const maps_file&) = delete;
    maps_file& operator=(const maps_file&) = delete;
    ~maps_file() {
        if (file >= 0) {
            ::close(file);
        }
    }

    // The open file; nothing when it cannot be opened.
    std::optional<int> get() {
        const std::lock_guard hold(lock);
        if (!opened || forked.exchange(false)) {
            if (file >= 0) {
                ::close(file);
            }
            file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
            opened = true;
        }
        return file >= 0 ? std::optional<int>(file) : std::nullopt;
    }

private:
    std::mutex lock;
    int file = -1;
    bool opened = false;
};

maps_file& shared_maps_file() {
    static maps_file shared;
    return shared;
}

struct open_reading {
    std::optional<int> maps;
    bool opened = false;
    // Until the kernel refuses a question, each mapping is asked for when first needed and
    // kept in `learnt`, in address order; from then on the whole list is read once and parsed.
    bool listing = false;
    std::vector<posix::mapping> learnt;
    bool listed = false;
    std::optional<std::vector<posix::mapping>> all;
};

// A plain pointer: a thread_local with a destructor would keep the library from unloading.
thread_local open_reading* current = nullptr;

std::optional<int> maps_of(open_reading& reading) {
    if (!reading.opened) {
        reading.maps = shared_maps_file().get();
        reading.opened = true;
        reading.listing = !reading.maps;
    }
    return reading.maps;
}

const std::optional<std::vector<posix::mapping>>& listed_mappings(open_reading& reading) {
    if (!reading.listed) {
        reading.all = posix::read_mappings();
        reading.listed = true;
    }
    return reading.all;
}

// Asks for every mapping over [start, end) not yet learnt, up to the first byte that none
// holds; false when the kernel does not answer.
bool learn(open_reading& reading, std::uint64_t start, std::uint64_t end) {
    std::uint64_t reached = start;
    while (reached < end) {
        const auto known = std::find_if(
            reading.learnt.begin(), reading.learnt.end(),
            [reached](const auto& each) { return each.start <= reached && reached < each.end; });
        if (known != reading.learnt.end()) {
            reached = known->end;
            continue;
        }
        const posix::query_answer answer = posix::query_mapping(*maps_of(reading), reached);
        if (!answer.answered || !answer.found) {
            return answer.answered;
        }
        const posix::mapping& found = *answer.found;
        reading.learnt.insert(
            std::upper_bound(reading.learnt.begin(), reading.learnt.end(), found,
                             [](const auto& a, const auto& b) { return a.start < b.start; }),
            found);
        if (found.start > reached) {
            return true;
        }
        reached = found.end;
    }
    return true;
}

// The listed mapping that holds `address`, read through buffers of its own: of each line only
// its start, which holds the range and the protection, is kept.
std::optional<posix::mapping> listed_mapping_holding(std::uint64_t address) noexcept {
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    std::optional<posix::mapping> holding;
    char line[64];
    std::size_t kept = 0;
    const auto line_ends = [&] {
        const auto parsed = posix::parse_mapping(std::string_view(line, kept));
        if (parsed && parsed->start <= address && address < parsed->end) {
            holding = parsed;
        }
        kept = 0;
    };
    char buffer[1024];
    ssize_t got = 0;
    while (!holding && (got = ::read(file, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        for (ssize_t at = 0; at < got && !holding; ++at) {
            if (buffer[at] == '\n') {
                line_ends();
            } else if (kept < sizeof line) {
                line[kept++] = buffer[at];
            }
        }
    }
    if (got == 0 && kept > 0) {
        line_ends();
    }
    ::close(file);
    return holding;
}

}  // namespace

shared_memory_reading::shared_memory_reading() noexcept : outermost(current == nullptr) {
    if (outermost) {
        // Without memory for it nothing can be learnt, and every question is answered as the
        // kernel answers one it refuses.
        current = new (std::nothrow) open_reading;
    }
}

shared_memory_reading::~shared_memory_reading() {
    if (outermost) {
        delete current;
        current = nullptr;
    }
}

namespace posix {

std::optional<std::vector<mapping>> mappings_covering_now(std::uint64_t start,
                                                          std::uint64_t end) noexcept {
    if (current == nullptr) {
        return std::nullopt;
    }
    open_reading& reading = *current;
    // What was learnt before memory ran out stays true: a vector that cannot grow is left as
    // it was, and a list that cannot be read whole is not kept.
    try {
        if (!reading.listing && maps_of(reading)) {
            if (learn(reading, start, end)) {
                return mappings_covering(reading.learnt, start, end);
            }
            reading.listing = true;
        }
        const auto& all = listed_mappings(reading);
        return all ? mappings_covering(*all, start, end) : std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<mapping> sole_mapping_holding(std::uint64_t start, std::uint64_t end) noexcept {
    const std::optional<int> maps = shared_maps_file().get();
    const query_answer answer =
        maps ? query_mapping(*maps, start) : query_answer{false, std::nullopt};
    const std::optional<mapping> holding =
        answer.answered ? answer.found : listed_mapping_holding(start);
    if (!holding || holding->start > start || holding->end < end) {
        return std::nullopt;
    }
    return holding;
}

bool reading_whole_list_now() noexcept {
    return current != nullptr && current->listing;
}

}  // namespace posix

}  // namespace platform

#endif
