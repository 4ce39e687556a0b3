// The system's snapshots of the running processes and of one process's modules (Tool Help), over
// the processes the host shows (listed_processes.h).
//
// Left out: snapshots of threads and heaps, and of every process's modules at once (they stop the
// run); entries of a size other than the structure's own (they stop the run).
#include <algorithm>
#include <string>

#include "pe/handle_table.h"
#include "pe/listed_processes.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

// `text` into `into` with its terminating zero, cut to fit as the system cuts names.
template <std::size_t Units>
void CopyText(const std::u16string& text, WCHAR (&into)[Units]) {
    const std::size_t units = std::min(text.size(), Units - 1);
    std::copy_n(text.begin(), units, into);
    into[units] = u'\0';
}

std::u16string FileNameOf(const std::u16string& path) {
    return path.substr(path.find_last_of(u'\\') + 1);
}

std::shared_ptr<SnapshotEntries> SnapshotOf(HANDLE handle) {
    const auto object = ObjectOf(handle);
    const auto* snapshot = object ? std::get_if<Snapshot>(&*object) : nullptr;
    return snapshot ? snapshot->taken : nullptr;
}

// The next entry of the snapshot's list into `entry`, from the first one when `first`.
template <typename Entry>
BOOL NextEntry(HANDLE handle, Entry* entry, bool first, std::vector<Entry> SnapshotEntries::*list) {
    const auto taken = SnapshotOf(handle);
    if (!taken) {
        pe::LastErrorValue() = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (entry == nullptr || entry->dwSize != sizeof(Entry)) {
        pe::StopRun("a snapshot entry of " + std::to_string(entry ? entry->dwSize : 0) +
                    " bytes is not modelled");
    }
    if (first) {
        taken->next = 0;
    }
    const std::vector<Entry>& entries = (*taken).*list;
    if (taken->next >= entries.size()) {
        pe::LastErrorValue() = ERROR_NO_MORE_FILES;
        return FALSE;
    }
    *entry = entries[taken->next++];
    return TRUE;
}

std::vector<PROCESSENTRY32W> ProcessEntries() {
    std::vector<PROCESSENTRY32W> entries;
    for (const pe::ListedProcess& process : pe::ListedProcesses()) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        entry.th32ProcessID = process.id;
        entry.cntThreads = 1;
        entry.pcPriClassBase = 8;  // normal priority
        // Only the program's file name, as Windows has given it since Vista.
        CopyText(FileNameOf(process.program), entry.szExeFile);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<MODULEENTRY32W> ModuleEntries(DWORD id, const std::vector<pe::LoadedModule>& modules) {
    std::vector<MODULEENTRY32W> entries;
    for (const pe::LoadedModule& module : modules) {
        MODULEENTRY32W entry{};
        entry.dwSize = sizeof entry;
        entry.th32ModuleID = 1;
        entry.th32ProcessID = id;
        entry.GlblcntUsage = entry.ProccntUsage = 0xFFFF;
        entry.modBaseAddr = reinterpret_cast<std::uint8_t*>(module.base);
        entry.modBaseSize = static_cast<DWORD>(module.size);
        entry.hModule = reinterpret_cast<HMODULE>(module.base);
        CopyText(FileNameOf(module.path), entry.szModule);
        CopyText(module.path, entry.szExePath);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

HANDLE VELMORANT_STAND_IN CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    auto taken = std::make_shared<SnapshotEntries>();
    if (flags == TH32CS_SNAPPROCESS) {
        taken->processes = ProcessEntries();
    } else if (flags == TH32CS_SNAPMODULE || flags == (TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32)) {
        // Id 0 is the caller's own process.
        const DWORD id = processId == 0 ? pe::OwnProcessId() : processId;
        const auto modules = pe::ModulesOfProcess(id);
        if (!modules) {
            pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
            return INVALID_HANDLE_VALUE;
        }
        taken->modules = ModuleEntries(id, *modules);
    } else {
        pe::StopRun("CreateToolhelp32Snapshot with flags " + std::to_string(flags) +
                    " is not modelled");
    }
    return AddHandle(Snapshot{std::move(taken)});
}

BOOL VELMORANT_STAND_IN Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry) {
    return NextEntry(snapshot, entry, true, &SnapshotEntries::processes);
}

BOOL VELMORANT_STAND_IN Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry) {
    return NextEntry(snapshot, entry, false, &SnapshotEntries::processes);
}

BOOL VELMORANT_STAND_IN Module32FirstW(HANDLE snapshot, MODULEENTRY32W* entry) {
    return NextEntry(snapshot, entry, true, &SnapshotEntries::modules);
}

BOOL VELMORANT_STAND_IN Module32NextW(HANDLE snapshot, MODULEENTRY32W* entry) {
    return NextEntry(snapshot, entry, false, &SnapshotEntries::modules);
}

}  // namespace standin
