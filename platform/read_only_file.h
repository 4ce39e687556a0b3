#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A file name in UTF-8. On Windows it opens through the wide API, so it reaches any file,
// including those whose names the system's code page cannot spell; elsewhere names are the
// bytes themselves and it is handed on unchanged.
struct utf8_name {
    const std::string& text;
};

// A file opened for reading only, in a mode that denies nothing to anyone else: while it is
// open, other processes may open the same file for reading or writing, rename it or delete it.
// No lock is taken and no line ends are translated. Nothing here throws or reports errors;
// failures show only in the results.
class read_only_file {
public:
    // Opens `name`, a narrow string handed to the platform unchanged; a relative name is
    // resolved against the current directory. Opening never blocks on a FIFO.
    explicit read_only_file(const std::string& name);
    explicit read_only_file(utf8_name name);
    ~read_only_file();
    read_only_file(const read_only_file&) = delete;
    read_only_file& operator=(const read_only_file&) = delete;

    [[nodiscard]] bool is_open() const;

    // The size in bytes of an open regular file; nothing for anything else (a directory, a
    // device, a pipe, a closed file), which has no size to read up to.
    [[nodiscard]] std::optional<std::uint64_t> size() const;

    // Reads up to `count` bytes from `offset` into `buffer` and returns how many arrived: fewer
    // at the end of the file or on an error.
    [[nodiscard]] std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t count);

    // Closes the file if open; afterwards is_open() is false.
    void close();

private:
    std::intptr_t handle;
};

}  // namespace platform
