#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pe/windows_types.h"

// The kernel objects the stand-ins hand out handles to, in one table: handles are small
// multiples of four, as Windows makes them, and each counts until it is closed.
namespace standin {

struct OpenFile {
    int descriptor;
};
struct Event {
    bool manualReset;
    bool signalled;
};
struct Thread {
    long id;
};
// The console's input and its screen buffer, as the standard handles of a program started in a
// console window are.
struct ConsoleInput {};
struct ConsoleOutput {};
// A folder listing of FindFirstFileW: the entries FindNextFileW has still to hand out. Its
// handle is no kernel handle on Windows (FindClose closes it), but it is counted as one here.
struct FolderEntry {
    std::string name;  // UTF-8
    bool folder;
    std::uint64_t size;
};
struct Listing {
    std::shared_ptr<std::vector<FolderEntry>> left;
};
// A process opened by its id (OpenProcess).
struct Process {
    win::DWORD id;
};
// A snapshot of the processes or of one process's modules: the entries in the order the system
// lists them, and the next one to hand out.
struct SnapshotEntries {
    std::vector<win::PROCESSENTRY32W> processes;
    std::vector<win::MODULEENTRY32W> modules;
    std::size_t next = 0;
};
struct Snapshot {
    std::shared_ptr<SnapshotEntries> taken;
};
using KernelObject =
    std::variant<OpenFile, Event, Thread, ConsoleInput, ConsoleOutput, Listing, Process, Snapshot>;

win::HANDLE AddHandle(KernelObject object);
// The object behind `handle`, if it is one of the table's.
std::optional<KernelObject> ObjectOf(win::HANDLE handle);
// Removes the handle and gives back its object, if it was one.
std::optional<KernelObject> RemoveHandle(win::HANDLE handle);
std::size_t OpenHandles();

}  // namespace standin
