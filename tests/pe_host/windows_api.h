#pragma once

// The Windows functions the PE host's stand-ins promise, under their Windows names: the real
// ones from <windows.h> on Windows, the stand-ins on 32-bit x86 Linux. One test program asserts
// the same behaviour of both.
#if defined(_WIN32)

#include <windows.h>

#include <cstdlib>

using ExceptionPointers = EXCEPTION_POINTERS*;

namespace crt {
using ::calloc;
using ::free;
using ::malloc;
using ::realloc;
}  // namespace crt

// Windows gives every thread its environment itself.
inline void EnterWindowsThread() {}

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
using standin::DeleteAtom;
using standin::DeleteCriticalSection;
using standin::DuplicateHandle;
using standin::EnterCriticalSection;
using standin::FindAtomA;
using standin::FreeLibrary;
using standin::GetCurrentProcess;
using standin::GetCurrentThread;
using standin::GetCurrentThreadId;
using standin::GetFileSizeEx;
using standin::GetFileType;
using standin::GetLastError;
using standin::GetModuleHandleA;
using standin::GetModuleHandleExW;
using standin::GetThreadPriority;
using standin::InitializeCriticalSection;
using standin::LeaveCriticalSection;
using standin::LoadLibraryA;
using standin::ReadFile;
using standin::ReleaseSRWLockExclusive;
using standin::ReleaseSRWLockShared;
using standin::RemoveVectoredExceptionHandler;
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

#define WINAPI VELMORANT_WINAPI
using ExceptionPointers = void*;

namespace crt {
using standin::calloc;
using standin::free;
using standin::malloc;
using standin::realloc;
}  // namespace crt

inline void EnterWindowsThread() {
    pe::EnterWindowsThread();
}

#endif
