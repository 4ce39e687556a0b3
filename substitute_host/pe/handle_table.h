#pragma once

#include <optional>
#include <variant>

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
using KernelObject = std::variant<OpenFile, Event, Thread>;

win::HANDLE AddHandle(KernelObject object);
// The object behind `handle`, if it is one of the table's.
std::optional<KernelObject> ObjectOf(win::HANDLE handle);
// Removes the handle and gives back its object, if it was one.
std::optional<KernelObject> RemoveHandle(win::HANDLE handle);
std::size_t OpenHandles();

}  // namespace standin
