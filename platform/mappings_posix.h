#pragma once

#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The process's own mappings as the kernel lists them in /proc/self/maps: Linux has no system
// call that reports a page's protection, so the memory services read the list instead.
namespace platform::posix {

struct mapping {
    // 64 bits wide even in a 32-bit process, where the end of the topmost mapping is 2^32.
    std::uint64_t start;
    std::uint64_t end;
    int protection;  // PROT_READ, PROT_WRITE and PROT_EXEC bits
};

inline std::optional<mapping> parse_mapping(std::string_view line) {
    mapping parsed{};
    const char* const stop = line.data() + line.size();
    const auto [dash, start_error] = std::from_chars(line.data(), stop, parsed.start, 16);
    if (start_error != std::errc{} || dash == stop || *dash != '-') {
        return std::nullopt;
    }
    const auto [space, end_error] = std::from_chars(dash + 1, stop, parsed.end, 16);
    if (end_error != std::errc{} || stop - space < 4 || *space != ' ' ||
        parsed.end <= parsed.start) {
        return std::nullopt;
    }
    parsed.protection = (space[1] == 'r' ? PROT_READ : 0) | (space[2] == 'w' ? PROT_WRITE : 0) |
                        (space[3] == 'x' ? PROT_EXEC : 0);
    return parsed;
}

// The list as the kernel writes it, one mapping a line; nothing when it cannot be read whole.
inline std::optional<std::string> read_mappings_list() {
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(file, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(file);
    if (got != 0) {
        return std::nullopt;
    }
    return text;
}

// Every mapping of `list`, in address order; nothing when a line is not a mapping.
inline std::optional<std::vector<mapping>> parse_mappings(std::string_view list) {
    std::vector<mapping> mappings;
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t line_end = rest.find('\n');
        const auto parsed = parse_mapping(rest.substr(0, line_end));
        if (!parsed) {
            return std::nullopt;
        }
        mappings.push_back(*parsed);
        rest.remove_prefix(line_end == std::string_view::npos ? rest.size() : line_end + 1);
    }
    return mappings;
}

// Every mapping, in address order; nothing when the list cannot be read whole.
inline std::optional<std::vector<mapping>> read_mappings() {
    const auto list = read_mappings_list();
    return list ? parse_mappings(*list) : std::nullopt;
}

// The mappings of `all` that between them hold every byte of [start, end), whole and in
// order; nothing when a byte of it is unmapped.
inline std::optional<std::vector<mapping>> mappings_covering(const std::vector<mapping>& all,
                                                             std::uint64_t start,
                                                             std::uint64_t end) {
    std::vector<mapping> covering;
    std::uint64_t reached = start;
    for (const mapping& each : all) {
        if (reached >= end) {
            break;
        }
        if (each.end <= reached) {
            continue;
        }
        if (each.start > reached) {
            return std::nullopt;
        }
        covering.push_back(each);
        reached = each.end;
    }
    if (reached < end) {
        return std::nullopt;
    }
    return covering;
}

// The mappings that between them hold every byte of [start, end), whole and in order, as the
// shared_memory_reading open on this thread knows them (it must be open); nothing when a byte
// of it is unmapped or the process's mappings cannot be learnt, memory for learning them
// included.
std::optional<std::vector<mapping>> mappings_covering_now(std::uint64_t start,
                                                          std::uint64_t end) noexcept;

// The one mapping that holds every byte of [start, end), as the kernel answers for it alone or
// lists it; nothing when no one mapping holds the range. It needs no memory and no
// shared_memory_reading.
std::optional<mapping> sole_mapping_holding(std::uint64_t start, std::uint64_t end) noexcept;

// Whether the shared_memory_reading open on this thread has read the whole list, which it does
// where the kernel answers no question about a single mapping (before Linux 6.11, or under
// qemu-user, which writes a list of its own).
bool reading_whole_list_now() noexcept;

}  // namespace platform::posix

#endif
