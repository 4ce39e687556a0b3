// Processes by their handles, for reading only: opening one by its id, whether it still runs,
// its program and its memory, over the processes the host shows (listed_processes.h). Every
// process shown runs in the host's own memory, so reading one reads the host's.
//
// Left out: writing to a process, inheritable handles and access rights beyond reading and
// asking (they stop the run), processes that end, other users' processes.
#include <cstring>
#include <string>

#include "pe/handle_table.h"
#include "pe/listed_processes.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

constexpr DWORD ReadingRights =
    PROCESS_VM_READ | PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

// The process `handle` stands for: GetCurrentProcess's pseudo handle or one OpenProcess gave.
std::optional<DWORD> ProcessIdOf(HANDLE handle) {
    if (handle == GetCurrentProcess()) {
        return pe::OwnProcessId();
    }
    const auto object = ObjectOf(handle);
    const auto* process = object ? std::get_if<Process>(&*object) : nullptr;
    if (!process) {
        pe::LastErrorValue() = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    return process->id;
}

// Whether every byte of the range lies on committed pages that may be read, as VirtualQuery
// sees them.
bool Readable(std::uintptr_t address, std::size_t length) {
    const DWORD lastError = pe::LastErrorValue();
    std::uintptr_t at = address;
    const std::uintptr_t end = address + length;
    bool readable = end >= address;
    while (readable && at < end) {
        MEMORY_BASIC_INFORMATION region{};
        readable = VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) != 0 &&
                   region.State == MEM_COMMIT &&
                   (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0 && region.Protect != 0;
        at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        readable = readable && at > reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    }
    pe::LastErrorValue() = lastError;
    return readable;
}

}  // namespace

HANDLE VELMORANT_STAND_IN OpenProcess(DWORD access, BOOL inherit, DWORD id) {
    if ((access & ~ReadingRights) != 0 || inherit) {
        pe::StopRun("OpenProcess with rights " + std::to_string(access) +
                    (inherit ? ", inheritable," : "") + " is not modelled");
    }
    if (!pe::ListedProcessOf(id)) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return AddHandle(Process{id});
}

DWORD VELMORANT_STAND_IN GetCurrentProcessId() {
    return pe::OwnProcessId();
}

DWORD VELMORANT_STAND_IN GetProcessId(HANDLE process) {
    return ProcessIdOf(process).value_or(0);
}

BOOL VELMORANT_STAND_IN GetExitCodeProcess(HANDLE process, DWORD* code) {
    if (!ProcessIdOf(process)) {
        return FALSE;
    }
    *code = STILL_ACTIVE;
    return TRUE;
}

// Every process shown is as wide as the system: none runs emulated.
BOOL VELMORANT_STAND_IN IsWow64Process(HANDLE process, BOOL* emulated) {
    if (!ProcessIdOf(process)) {
        return FALSE;
    }
    *emulated = FALSE;
    return TRUE;
}

BOOL VELMORANT_STAND_IN QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name,
                                                   DWORD* units) {
    if (flags != 0) {
        pe::StopRun("QueryFullProcessImageNameW with flags " + std::to_string(flags) +
                    " is not modelled");
    }
    const auto id = ProcessIdOf(process);
    if (!id) {
        return FALSE;
    }
    const std::u16string program = pe::ListedProcessOf(*id)->program;
    if (*units <= program.size()) {
        pe::LastErrorValue() = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
    }
    std::memcpy(name, program.c_str(), (program.size() + 1) * sizeof(WCHAR));
    *units = static_cast<DWORD>(program.size());
    return TRUE;
}

BOOL VELMORANT_STAND_IN ReadProcessMemory(HANDLE process, const void* address, void* buffer,
                                          SIZE_T length, SIZE_T* copied) {
    if (!ProcessIdOf(process)) {
        return FALSE;
    }
    if (!Readable(reinterpret_cast<std::uintptr_t>(address), length)) {
        if (copied) {
            *copied = 0;
        }
        pe::LastErrorValue() = ERROR_PARTIAL_COPY;
        return FALSE;
    }
    std::memcpy(buffer, address, length);
    if (copied) {
        *copied = length;
    }
    return TRUE;
}

}  // namespace standin
