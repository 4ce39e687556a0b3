/*
 * Reads a named file through a POSIX descriptor, using pread at absolute offsets so that reads
 * share no file position. The descriptor is -1 whenever nothing is open, and every method checks
 * for that. close resets it, so a second close or the destructor does nothing.
 */
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ReadOnlyFile.h"

namespace platform {

namespace {
constexpr std::intptr_t closed = -1;
}

ReadOnlyFile::ReadOnlyFile(const std::string& name)
    : handle(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

ReadOnlyFile::~ReadOnlyFile() {
    close();
}

bool ReadOnlyFile::isOpen() const {
    return handle != closed;
}

std::optional<std::uint64_t> ReadOnlyFile::size() const {
    struct stat status {};
    // Only a regular file reports a size; a pipe or a device gives none.
    if (!isOpen() || ::fstat(static_cast<int>(handle), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, char* buffer, std::size_t count) {
    std::size_t done = 0;
    // Repeats pread until count bytes arrive, retrying on EINTR and stopping at end of file or on
    // an error, so the result may be short.
    while (isOpen() && done < count) {
        const ssize_t got = ::pread(static_cast<int>(handle), buffer + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void ReadOnlyFile::close() {
    if (isOpen()) {
        ::close(static_cast<int>(handle));
        handle = closed;
    }
}

}  // namespace platform

#endif
