#pragma once

// The Windows functions the PE host's stand-ins promise, under their Windows names: the real
// ones from <windows.h> on Windows, the stand-ins on 32-bit x86 Linux. One test program asserts
// the same behaviour of both. Wide text is WCHAR: wchar_t on Windows, char16_t elsewhere.
#if defined(_WIN32)

#include <windows.h>
// After <windows.h>, whose types it takes.
#include <tlhelp32.h>

#include <cstdlib>
#include <string>
#include <vector>

using ExceptionPointers = EXCEPTION_POINTERS*;

// msvcrt's own, which no public header declares.
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                                      int expandWildcards, void* startInfo);
extern "C" wchar_t** __cdecl __p__wcmdln();

namespace crt {
using ::__p__wcmdln;
using ::__wgetmainargs;
using ::calloc;
using ::free;
using ::malloc;
using ::realloc;
}  // namespace crt

// Windows gives every thread its environment itself, and the process its command line.
inline void EnterWindowsThread() {}
inline void GiveCommandLine(const std::vector<std::string>&) {}

#else

#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

using namespace win;
using standin::AcquireSRWLockExclusive;
using standin::AcquireSRWLockShared;
using standin::AddAtomA;
using standin::AddVectoredExceptionHandler;
using standin::CloseHandle;
using standin::CreateEventA;
using standin::CreateFileA;
using standin::CreateFileW;
using standin::CreateToolhelp32Snapshot;
using standin::DeleteAtom;
using standin::DeleteCriticalSection;
using standin::DuplicateHandle;
using standin::EnterCriticalSection;
using standin::FindAtomA;
using standin::FindClose;
using standin::FindFirstFileW;
using standin::FindNextFileW;
using standin::FreeLibrary;
using standin::GetACP;
using standin::GetCommandLineW;
using standin::GetConsoleMode;
using standin::GetConsoleProcessList;
using standin::GetCurrentDirectoryW;
using standin::GetCurrentProcess;
using standin::GetCurrentProcessId;
using standin::GetCurrentThread;
using standin::GetCurrentThreadId;
using standin::GetExitCodeProcess;
using standin::GetFileAttributesW;
using standin::GetFileSizeEx;
using standin::GetFileType;
using standin::GetFullPathNameW;
using standin::GetLastError;
using standin::GetModuleHandleA;
using standin::GetModuleHandleExW;
using standin::GetModuleHandleW;
using standin::GetProcAddress;
using standin::GetProcessId;
using standin::GetStdHandle;
using standin::GetThreadPriority;
using standin::InitializeCriticalSection;
using standin::IsWow64Process;
using standin::LeaveCriticalSection;
using standin::LoadLibraryA;
using standin::Module32FirstW;
using standin::Module32NextW;
using standin::MultiByteToWideChar;
using standin::OpenProcess;
using standin::Process32FirstW;
using standin::Process32NextW;
using standin::QueryFullProcessImageNameW;
using standin::ReadFile;
using standin::ReadProcessMemory;
using standin::ReleaseSRWLockExclusive;
using standin::ReleaseSRWLockShared;
using standin::RemoveVectoredExceptionHandler;
using standin::SetCurrentDirectoryW;
using standin::SetLastError;
using standin::SleepConditionVariableSRW;
using standin::TlsAlloc;
using standin::TlsFree;
using standin::TlsGetValue;
using standin::TlsSetValue;
using standin::TryEnterCriticalSection;
using standin::VirtualProtect;
using standin::VirtualQuery;
using standin::WakeAllConditionVariable;
using standin::WideCharToMultiByte;
using standin::WriteConsoleW;

#define WINAPI VELMORANT_WINAPI
using ExceptionPointers = void*;

namespace crt {
using standin::__p__wcmdln;
using standin::__wgetmainargs;
using standin::calloc;
using standin::free;
using standin::malloc;
using standin::realloc;
}  // namespace crt

inline void EnterWindowsThread() {
    pe::EnterWindowsThread();
}
using standin::GiveCommandLine;

#endif

#include <string_view>

// A UTF-16 literal as the wide functions take it, and wide text back as UTF-16.
inline const WCHAR* Wide(const char16_t* text) {
    return reinterpret_cast<const WCHAR*>(text);
}
inline std::u16string_view Utf16View(const WCHAR* text, std::size_t length) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text), length);
}
