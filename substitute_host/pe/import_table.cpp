/*
 * Resolves an import, given as a DLL name and a function name, to the address the PE host binds it
 * to. Only kernel32.dll and msvcrt.dll are known, and their names match without regard to case;
 * function names must match exactly. Each DLL is tried in tiers. First comes the modelled table,
 * whose entry gives a function of the standin namespace, a C library function or a variable. Next
 * comes the list of known but unmodelled routines, bound to what StoppingRoutine gives, and, for
 * msvcrt.dll, the unmodelled variables, bound through StoppingVariable. Anything else yields no
 * address.
 */
#include "pe/import_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pe/stand_ins.h"
#include "pe/unmodelled_imports.h"

namespace pe {

namespace {

// One modelled import: the exported name as it appears in the importing image, and the address
// written into that import's slot.
struct Modelled {
    std::string_view name;
    void* address;
};

// Turns a function pointer into the untyped address the tables hold, so each entry can pass its
// own function type. std::memchr and std::strchr are overloaded in C++, so they are cast to one
// overload first and the template can deduce a single function type.
template <typename Function>
void* Address(Function* function) {
    return reinterpret_cast<void*>(function);
}

// ImportAddress searches this table by a linear scan, so the alphabetical order only helps
// reading. Were a name listed twice, the first entry would win.
const Modelled kernel32[] = {
    {"AcquireSRWLockExclusive", Address(&standin::AcquireSRWLockExclusive)},
    {"AcquireSRWLockShared", Address(&standin::AcquireSRWLockShared)},
    {"AddAtomA", Address(&standin::AddAtomA)},
    {"AddVectoredExceptionHandler", Address(&standin::AddVectoredExceptionHandler)},
    {"CloseHandle", Address(&standin::CloseHandle)},
    {"CreateEventA", Address(&standin::CreateEventA)},
    {"CreateFileA", Address(&standin::CreateFileA)},
    {"CreateFileW", Address(&standin::CreateFileW)},
    {"CreateToolhelp32Snapshot", Address(&standin::CreateToolhelp32Snapshot)},
    {"DeleteAtom", Address(&standin::DeleteAtom)},
    {"DeleteCriticalSection", Address(&standin::DeleteCriticalSection)},
    {"DuplicateHandle", Address(&standin::DuplicateHandle)},
    {"EnterCriticalSection", Address(&standin::EnterCriticalSection)},
    {"FindAtomA", Address(&standin::FindAtomA)},
    {"FindClose", Address(&standin::FindClose)},
    {"FindFirstFileW", Address(&standin::FindFirstFileW)},
    {"FindNextFileW", Address(&standin::FindNextFileW)},
    {"GetACP", Address(&standin::GetACP)},
    {"GetCommandLineW", Address(&standin::GetCommandLineW)},
    {"GetConsoleMode", Address(&standin::GetConsoleMode)},
    {"GetConsoleProcessList", Address(&standin::GetConsoleProcessList)},
    {"GetCurrentDirectoryW", Address(&standin::GetCurrentDirectoryW)},
    {"GetCurrentProcess", Address(&standin::GetCurrentProcess)},
    {"GetCurrentProcessId", Address(&standin::GetCurrentProcessId)},
    {"GetCurrentThread", Address(&standin::GetCurrentThread)},
    {"GetCurrentThreadId", Address(&standin::GetCurrentThreadId)},
    {"GetExitCodeProcess", Address(&standin::GetExitCodeProcess)},
    {"GetFileAttributesW", Address(&standin::GetFileAttributesW)},
    {"GetFileSizeEx", Address(&standin::GetFileSizeEx)},
    {"GetFileType", Address(&standin::GetFileType)},
    {"GetFullPathNameW", Address(&standin::GetFullPathNameW)},
    {"GetLastError", Address(&standin::GetLastError)},
    {"GetModuleHandleA", Address(&standin::GetModuleHandleA)},
    {"GetModuleHandleExW", Address(&standin::GetModuleHandleExW)},
    {"GetModuleHandleW", Address(&standin::GetModuleHandleW)},
    {"GetProcAddress", Address(&standin::GetProcAddress)},
    {"GetProcessId", Address(&standin::GetProcessId)},
    {"GetStartupInfoW", Address(&standin::GetStartupInfoW)},
    {"GetStdHandle", Address(&standin::GetStdHandle)},
    {"GetThreadPriority", Address(&standin::GetThreadPriority)},
    {"InitializeCriticalSection", Address(&standin::InitializeCriticalSection)},
    {"IsWow64Process", Address(&standin::IsWow64Process)},
    {"LeaveCriticalSection", Address(&standin::LeaveCriticalSection)},
    {"Module32FirstW", Address(&standin::Module32FirstW)},
    {"Module32NextW", Address(&standin::Module32NextW)},
    {"MultiByteToWideChar", Address(&standin::MultiByteToWideChar)},
    {"OpenProcess", Address(&standin::OpenProcess)},
    {"Process32FirstW", Address(&standin::Process32FirstW)},
    {"Process32NextW", Address(&standin::Process32NextW)},
    {"QueryFullProcessImageNameW", Address(&standin::QueryFullProcessImageNameW)},
    {"ReadFile", Address(&standin::ReadFile)},
    {"ReadProcessMemory", Address(&standin::ReadProcessMemory)},
    {"ReleaseSRWLockExclusive", Address(&standin::ReleaseSRWLockExclusive)},
    {"ReleaseSRWLockShared", Address(&standin::ReleaseSRWLockShared)},
    {"RemoveVectoredExceptionHandler", Address(&standin::RemoveVectoredExceptionHandler)},
    {"SetCurrentDirectoryW", Address(&standin::SetCurrentDirectoryW)},
    {"SetLastError", Address(&standin::SetLastError)},
    {"SetUnhandledExceptionFilter", Address(&standin::SetUnhandledExceptionFilter)},
    {"Sleep", Address(&standin::Sleep)},
    {"SleepConditionVariableSRW", Address(&standin::SleepConditionVariableSRW)},
    {"TlsAlloc", Address(&standin::TlsAlloc)},
    {"TlsFree", Address(&standin::TlsFree)},
    {"TlsGetValue", Address(&standin::TlsGetValue)},
    {"TlsSetValue", Address(&standin::TlsSetValue)},
    {"TryEnterCriticalSection", Address(&standin::TryEnterCriticalSection)},
    {"VirtualProtect", Address(&standin::VirtualProtect)},
    {"VirtualQuery", Address(&standin::VirtualQuery)},
    {"WakeAllConditionVariable", Address(&standin::WakeAllConditionVariable)},
    {"WideCharToMultiByte", Address(&standin::WideCharToMultiByte)},
    {"WriteConsoleW", Address(&standin::WriteConsoleW)},
};

// The memory and string functions behave as the C library's do, with the same convention;
// _iob and __winitenv are variables, bound to the stand-ins' own.
const Modelled msvcrt[] = {
    {"__p__commode", Address(&standin::__p__commode)},
    {"__p__fmode", Address(&standin::__p__fmode)},
    {"__p__wcmdln", Address(&standin::__p__wcmdln)},
    {"__set_app_type", Address(&standin::__set_app_type)},
    {"__setusermatherr", Address(&standin::__setusermatherr)},
    {"__wgetmainargs", Address(&standin::__wgetmainargs)},
    {"__winitenv", &standin::standin_winitenv},
    {"_cexit", Address(&standin::_cexit)},
    {"_errno", Address(&standin::_errno)},
    {"_initterm", Address(&standin::_initterm)},
    {"_iob", standin::standin_iob},
    {"_lock", Address(&standin::_lock)},
    {"_onexit", Address(&standin::_onexit)},
    {"_unlock", Address(&standin::_unlock)},
    {"calloc", Address(&standin::calloc)},
    {"exit", Address(&standin::exit)},
    {"fflush", Address(&standin::fflush)},
    {"free", Address(&standin::free)},
    {"fwrite", Address(&standin::fwrite)},
    {"getchar", Address(&standin::getchar)},
    {"malloc", Address(&standin::malloc)},
    {"realloc", Address(&standin::realloc)},
    {"wcslen", Address(&standin::wcslen)},
    {"memchr", Address(static_cast<const void* (*)(const void*, int, std::size_t)>(&std::memchr))},
    {"memcmp", Address(&std::memcmp)},
    {"memcpy", Address(&std::memcpy)},
    {"memmove", Address(&std::memmove)},
    {"memset", Address(&std::memset)},
    {"strchr", Address(static_cast<const char* (*)(const char*, int)>(&std::strchr))},
    {"strcmp", Address(&std::strcmp)},
    {"strlen", Address(&std::strlen)},
    {"strncmp", Address(&std::strncmp)},
};

// Imported by the shipping DLL or the checker, reached only on paths the PE host never drives
// (threads, waits, diagnostics, errors that end the process).
constexpr std::string_view kernel32Unmodelled[] = {
    "CreateSemaphoreA",
    "FreeLibrary",
    "GetHandleInformation",
    "GetProcessAffinityMask",
    "GetSystemTimeAsFileTime",
    "GetThreadContext",
    "GetTickCount64",
    "IsDBCSLeadByteEx",
    "IsDebuggerPresent",
    "LoadLibraryA",
    "LoadLibraryW",
    "OutputDebugStringA",
    "RaiseException",
    "ReleaseSemaphore",
    "ResetEvent",
    "ResumeThread",
    "SetEvent",
    "SetProcessAffinityMask",
    "SetThreadContext",
    "SetThreadPriority",
    "SuspendThread",
    "WaitForMultipleObjects",
    "WaitForSingleObject",
};
// Searched only after the msvcrt table misses, so a name that is both modelled and listed here
// keeps its model. A name listed here is bound to a routine from StoppingRoutine, labelled with
// the import.
constexpr std::string_view msvcrtUnmodelled[] = {
    "_amsg_exit", "_beginthreadex", "_close", "_endthreadex", "_read",
    "_setjmp3",   "_strdup",        "_ultoa", "abort",        "atoi",
    "fprintf",    "fputc",          "fputs",  "localeconv",   "longjmp",
    "printf",     "setlocale",      "signal", "strerror",     "vfprintf",
};
// Variables rather than routines.
constexpr std::string_view msvcrtUnmodelledData[] = {"__mb_cur_max"};

// Compares DLL names byte by byte, folding case through std::tolower on unsigned char so every
// byte passed is in range; "Kernel32.DLL" matches "kernel32.dll". The size check comes first
// because the three-iterator std::equal reads as many characters of `wanted` as `dll` has.
bool SameDll(const std::string& dll, std::string_view wanted) {
    return dll.size() == wanted.size() &&
           std::equal(dll.begin(), dll.end(), wanted.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// True when `name` equals one of the entries, comparing each std::string_view entry with the
// std::string by content.
template <typename Range>
bool Lists(const Range& names, const std::string& name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// The tiers are tried in order and the first hit wins, so a name found in a modelled table is
// never bound to a stopping routine or variable.
std::optional<void*> ImportAddress(const std::string& dll, const std::string& name) {
    const bool isKernel32 = SameDll(dll, "kernel32.dll");
    const bool isMsvcrt = SameDll(dll, "msvcrt.dll");
    const auto modelled = [&](const auto& table) -> std::optional<void*> {
        for (const Modelled& entry : table) {
            if (entry.name == name) {
                return entry.address;
            }
        }
        return std::nullopt;
    };
    // The label handed to StoppingRoutine or StoppingVariable. A lookup of "LoadLibraryA" in
    // "Kernel32.DLL" gives "KERNEL32.dll!LoadLibraryA": the DLL part is fixed, whatever case the
    // caller used.
    const std::string import = (isKernel32 ? "KERNEL32.dll!" : "msvcrt.dll!") + name;
    if (isKernel32) {
        if (const auto address = modelled(kernel32)) {
            return address;
        }
        if (Lists(kernel32Unmodelled, name)) {
            return StoppingRoutine(import);
        }
    } else if (isMsvcrt) {
        if (const auto address = modelled(msvcrt)) {
            return address;
        }
        if (Lists(msvcrtUnmodelled, name)) {
            return StoppingRoutine(import);
        }
        // Variable imports take their own path, through StoppingVariable, rather than the routine
        // one, and are checked only after the routine list misses.
        if (Lists(msvcrtUnmodelledData, name)) {
            return StoppingVariable(import);
        }
    }
    // Reached for any DLL other than the two, and for a name found neither in its DLL's table nor
    // in its DLL's lists.
    return std::nullopt;
}

}  // namespace pe
