/*
 * Implements read_only_file over a POSIX descriptor kept in `handle`, -1 when opening failed or
 * after close; each call checks is_open, so failure only shows as empty results.
 */
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/read_only_file.h"

namespace platform {

namespace {
constexpr std::intptr_t closed = -1;
}

// O_NONBLOCK keeps opening a FIFO from waiting for a writer; a failed open stores -1, matching
// closed.
read_only_file::read_only_file(const std::string& name)
    : handle(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

read_only_file::~read_only_file() {
    close();
}

bool read_only_file::is_open() const {
    return handle != closed;
}

std::optional<std::uint64_t> read_only_file::size() const {
    struct stat status {};
    if (!is_open() || ::fstat(static_cast<int>(handle), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t read_only_file::read_at(std::uint64_t offset, char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (is_open() && done < count) {
        // pread takes an absolute offset, so the descriptor's position is never moved; short reads
        // loop.
        const ssize_t got = ::pread(static_cast<int>(handle), buffer + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero, meaning end of file, or a real error ends the loop.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void read_only_file::close() {
    if (is_open()) {
        ::close(static_cast<int>(handle));
        handle = closed;
    }
}

}  // namespace platform

#endif
