#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace checker {

// What the checker can learn of the programs running on this machine, for reading only: it
// never writes to another process. Windows: the system's process and module snapshots and
// read-only process-memory reads; elsewhere: /proc. Names are the checker's text (UTF-8).

// A program running on this machine, as the system lists it.
struct RunningProcess {
    std::uint32_t id;
    std::string program;  // the program file's full path; empty when the system does not tell
    // The program file's own name, which the system tells even of a process whose path it keeps
    // to itself (another user's); empty when it tells nothing.
    std::string name;
};

// Every running process the system lists.
std::vector<RunningProcess> RunningProcesses();

// A file mapped into a running process: its program or a library.
struct LoadedModule {
    std::string path;     // full path
    std::uintptr_t base;  // its lowest address in the process
    std::size_t size;     // bytes from `base` to the end of its last part
};

// One running process, opened for reading only.
class ProcessView {
public:
    enum class Access {
        Readable,
        Denied,  // it runs, but is not this user's to read (another user's, or elevated)
        Gone,    // it is no longer running
    };

    explicit ProcessView(std::uint32_t id);
    ProcessView(const ProcessView&) = delete;
    ProcessView& operator=(const ProcessView&) = delete;
    ~ProcessView();

    [[nodiscard]] Access access() const;
    // The files mapped into it, its own program first when the system tells which that is.
    [[nodiscard]] std::vector<LoadedModule> modules() const;
    // Copies `length` bytes at `address` in the process to `into`; false when any of them
    // cannot be read.
    [[nodiscard]] bool read(std::uintptr_t address, void* into, std::size_t length) const;
    // The folder it runs in, where the plug-in reads its settings; nothing when it cannot be
    // told.
    [[nodiscard]] std::optional<std::string> currentFolder() const;

private:
    // The process itself, held open so that every question reaches the same process even
    // once its id is reused: a process handle on Windows, the descriptor of its /proc folder
    // elsewhere; -1 when it could not be opened.
    std::intptr_t handle_ = -1;
    // Whether it could be opened; while it stays open, whether it still runs is asked anew.
    Access opened_ = Access::Gone;
};

}  // namespace checker
