#if defined(_WIN32)

#include <windows.h>
// After <windows.h>, whose types it takes.
#include <tlhelp32.h>

#include <memory>

#include "checker/running_game.h"
#include "checker/system_services.h"

namespace checker {

namespace {

// Everything the checker asks of another process: its name, its state and its memory. Never
// the right to write to it.
constexpr DWORD ReadOnly = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ;

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

HANDLE Process(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string ProgramOf(HANDLE process) {
    wchar_t path[MAX_PATH * 4];
    DWORD length = MAX_PATH * 4;
    return ::QueryFullProcessImageNameW(process, 0, path, &length) ? CheckerText(path) : "";
}

// A snapshot of the system's lists of processes or of one process's modules; nothing when
// the system will not take it.
OwnedHandle Snapshot(DWORD lists, DWORD process) {
    // A process still loading its libraries makes the module snapshot fail for a moment.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const HANDLE taken = ::CreateToolhelp32Snapshot(lists, process);
        if (taken != INVALID_HANDLE_VALUE) {
            return OwnedHandle(taken);
        }
        if (::GetLastError() != ERROR_BAD_LENGTH) {
            break;
        }
    }
    return nullptr;
}

// The process's current folder is kept in its parameters, which its environment block points
// to, in the layouts of this program's own width: the 32-bit checker reads the 32-bit game.
using QueryInformation = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

struct BasicInformation {
    LONG exitStatus;
    std::uintptr_t environmentBlock;
    std::uintptr_t unused[4];
};

constexpr std::size_t ParametersInEnvironmentBlock = 4 * sizeof(void*);
constexpr std::size_t CurrentFolderInParameters = 16 + 5 * sizeof(void*);

struct CountedText {
    USHORT length;  // in bytes
    USHORT capacity;
    std::uintptr_t text;
};

}  // namespace

std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> processes;
    const OwnedHandle snapshot = Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        const OwnedHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        processes.push_back({entry.th32ProcessID, process ? ProgramOf(process.get()) : "",
                             CheckerText(entry.szExeFile)});
    }
    return processes;
}

ProcessView::ProcessView(std::uint32_t id) {
    const HANDLE process = ::OpenProcess(ReadOnly, FALSE, id);
    if (!process) {
        opened_ = ::GetLastError() == ERROR_ACCESS_DENIED ? Access::Denied : Access::Gone;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(process);
    opened_ = Access::Readable;
}

ProcessView::~ProcessView() {
    if (handle_ != -1) {
        ::CloseHandle(Process(handle_));
    }
}

ProcessView::Access ProcessView::access() const {
    DWORD exitCode = 0;
    if (opened_ == Access::Readable &&
        (!::GetExitCodeProcess(Process(handle_), &exitCode) || exitCode != STILL_ACTIVE)) {
        return Access::Gone;
    }
    return opened_;
}

std::vector<LoadedModule> ProcessView::modules() const {
    std::vector<LoadedModule> modules;
    if (opened_ != Access::Readable) {
        return modules;
    }
    const OwnedHandle snapshot =
        Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, ::GetProcessId(Process(handle_)));
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // The system lists the program itself first.
    for (BOOL more = snapshot && ::Module32FirstW(snapshot.get(), &entry); more;
         more = ::Module32NextW(snapshot.get(), &entry)) {
        modules.push_back({CheckerText(entry.szExePath),
                           reinterpret_cast<std::uintptr_t>(entry.modBaseAddr), entry.modBaseSize});
    }
    return modules;
}

bool ProcessView::read(std::uintptr_t address, void* into, std::size_t length) const {
    SIZE_T copied = 0;
    return opened_ == Access::Readable &&
           ::ReadProcessMemory(Process(handle_), reinterpret_cast<const void*>(address), into,
                               length, &copied) &&
           copied == length;
}

std::optional<std::string> ProcessView::currentFolder() const {
    const auto query = reinterpret_cast<QueryInformation>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    BasicInformation basic{};
    std::uintptr_t parameters = 0;
    CountedText folder{};
    // A process of the other width keeps its folder where these layouts do not look.
    BOOL emulated = FALSE, selfEmulated = FALSE;
    if (opened_ != Access::Readable || !query || !::IsWow64Process(Process(handle_), &emulated) ||
        !::IsWow64Process(::GetCurrentProcess(), &selfEmulated) || emulated != selfEmulated ||
        query(Process(handle_), 0, &basic, sizeof basic, nullptr) < 0 ||
        !read(basic.environmentBlock + ParametersInEnvironmentBlock, &parameters,
              sizeof parameters) ||
        !read(parameters + CurrentFolderInParameters, &folder, sizeof folder)) {
        return std::nullopt;
    }
    // Its length is counted in 16 bits of bytes, which this holds with the end of text.
    wchar_t text[0x8000];
    std::size_t units = folder.length / sizeof(wchar_t);
    if (!read(folder.text, text, units * sizeof(wchar_t))) {
        return std::nullopt;
    }
    // Kept with a separator at its end, which only a drive's root ("C:\") goes on with.
    if (units > 3 && (text[units - 1] == L'\\' || text[units - 1] == L'/')) {
        --units;
    }
    text[units] = L'\0';
    return CheckerText(text);
}

}  // namespace checker

#endif
