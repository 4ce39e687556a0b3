#pragma once

#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The process's own mappings as the kernel lists them in /proc/self/maps: Linux has no system
// call that reports a page's protection, so the memory services read the list, afresh for each
// question, as the protection may have changed in between.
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

// Hands `each` every mapping of a list as `read` gives it (as ::read would a file's bytes), in
// address order, until `each` returns false. Of each line only its start, which holds the range
// and the protection, is kept, in a buffer of its own: a question about memory needs no memory.
// False when the list cannot be read or holds a line that is not a mapping.
template <typename Read, typename Each>
bool for_each_mapping_in(Read read, Each each) {
    enum class verdict { more, enough, malformed };
    char line[64];
    std::size_t kept = 0;
    const auto line_ends = [&] {
        const std::optional<mapping> parsed = parse_mapping(std::string_view(line, kept));
        kept = 0;
        if (!parsed) {
            return verdict::malformed;
        }
        return each(*parsed) ? verdict::more : verdict::enough;
    };
    char buffer[1024];
    for (;;) {
        const ssize_t got = read(buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // The last line needs no line feed.
            return got == 0 && (kept == 0 || line_ends() != verdict::malformed);
        }
        std::string_view rest(buffer, static_cast<std::size_t>(got));
        while (!rest.empty()) {
            const std::size_t line_end = rest.find('\n');
            const std::string_view part = rest.substr(0, line_end);
            kept += part.substr(0, sizeof line - kept).copy(line + kept, sizeof line - kept);
            if (line_end == std::string_view::npos) {
                break;
            }
            if (const verdict next = line_ends(); next != verdict::more) {
                return next == verdict::enough;
            }
            rest.remove_prefix(line_end + 1);
        }
    }
}

// for_each_mapping_in the kernel's list of this process's mappings.
template <typename Each>
bool for_each_listed_mapping(Each each) {
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool read = for_each_mapping_in(
        [file](char* buffer, std::size_t size) { return ::read(file, buffer, size); }, each);
    ::close(file);
    return read;
}

// Every mapping, in address order; nothing when the list cannot be read whole.
inline std::optional<std::vector<mapping>> read_mappings() {
    std::vector<mapping> all;
    if (!for_each_listed_mapping([&all](const mapping& next) {
            all.push_back(next);
            return true;
        })) {
        return std::nullopt;
    }
    return all;
}

// Which mappings hold the bytes of [start, end): fed a list's mappings in address order, it
// tells which of them hold a byte of the range and whether they hold every byte up to its end.
class range_cover {
public:
    range_cover(std::uint64_t start, std::uint64_t end) : reached(start), end(end) {}

    // Takes the next mapping of the list: whether it holds a byte of the range, every byte
    // before it held by the mappings taken so far.
    bool holds_part(const mapping& next) {
        if (settled() || next.end <= reached) {
            return false;
        }
        if (next.start > reached) {
            gap = true;
            return false;
        }
        reached = next.end;
        return true;
    }
    // Whether no later mapping can change the answer.
    bool settled() const { return gap || reached >= end; }
    // Whether the mappings taken hold every byte of the range.
    bool whole() const { return !gap && reached >= end; }

private:
    std::uint64_t reached;
    std::uint64_t end;
    bool gap = false;
};

// Hands `each` the listed mappings that hold the bytes of [start, end), in address order; false
// when a byte of the range is unmapped or the list cannot be read.
template <typename Each>
bool for_each_mapping_covering(std::uint64_t start, std::uint64_t end, Each each) {
    range_cover cover(start, end);
    const bool read = for_each_listed_mapping([&](const mapping& next) {
        if (cover.holds_part(next)) {
            each(next);
        }
        return !cover.settled();
    });
    return read && cover.whole();
}

}  // namespace platform::posix

#endif
