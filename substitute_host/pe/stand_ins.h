#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pe/windows_types.h"

// Stand-ins for the KERNEL32 and msvcrt functions a plug-in DLL calls, with Windows' calling
// conventions (stdcall for KERNEL32, cdecl for msvcrt) and Windows' documented results and
// last-error codes for the arguments such a DLL passes. Arguments outside what they model stop
// the run with a message rather than answer wrongly. Each group lives in a file of its own.
// Every stand-in realigns the stack on entry: Windows code keeps it 4-byte aligned, code
// built for Linux expects 16.
#define VELMORANT_STAND_IN __attribute__((stdcall, force_align_arg_pointer))
#define VELMORANT_CRT_STAND_IN __attribute__((cdecl, force_align_arg_pointer))

namespace standin {

using namespace win;

// Memory (stand_in_memory.cpp).
SIZE_T VELMORANT_STAND_IN VirtualQuery(const void* address, MEMORY_BASIC_INFORMATION* info,
                                       SIZE_T length);
BOOL VELMORANT_STAND_IN VirtualProtect(void* address, SIZE_T size, DWORD newProtect,
                                       DWORD* oldProtect);

// Files (stand_in_files.cpp).
HANDLE VELMORANT_STAND_IN CreateFileA(LPCSTR name, DWORD access, DWORD share,
                                      SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                                      HANDLE templateFile);
DWORD VELMORANT_STAND_IN GetFileType(HANDLE file);
BOOL VELMORANT_STAND_IN GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL VELMORANT_STAND_IN ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done,
                                 OVERLAPPED* overlapped);
HANDLE VELMORANT_STAND_IN CreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                      SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                                      HANDLE templateFile);

// Folders and paths by wide names, over the Linux file system as drive Z:
// (stand_in_folders.cpp).
DWORD VELMORANT_STAND_IN GetFileAttributesW(LPCWSTR name);
HANDLE VELMORANT_STAND_IN FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* found);
BOOL VELMORANT_STAND_IN FindNextFileW(HANDLE listing, WIN32_FIND_DATAW* found);
BOOL VELMORANT_STAND_IN FindClose(HANDLE listing);
DWORD VELMORANT_STAND_IN GetFullPathNameW(LPCWSTR name, DWORD length, LPWSTR buffer,
                                          LPWSTR* filePart);
DWORD VELMORANT_STAND_IN GetCurrentDirectoryW(DWORD length, LPWSTR buffer);
BOOL VELMORANT_STAND_IN SetCurrentDirectoryW(LPCWSTR name);

// Text in code pages (stand_in_text.cpp).
unsigned VELMORANT_STAND_IN GetACP();
int VELMORANT_STAND_IN MultiByteToWideChar(unsigned codePage, DWORD flags, LPCSTR text, int bytes,
                                           LPWSTR wide, int units);
int VELMORANT_STAND_IN WideCharToMultiByte(unsigned codePage, DWORD flags, LPCWSTR wide, int units,
                                           char* text, int bytes, LPCSTR defaultCharacter,
                                           BOOL* usedDefault);
std::size_t VELMORANT_CRT_STAND_IN wcslen(LPCWSTR text);

// The console and the standard handles (stand_in_console.cpp).
HANDLE VELMORANT_STAND_IN GetStdHandle(DWORD which);
BOOL VELMORANT_STAND_IN GetConsoleMode(HANDLE console, DWORD* mode);
BOOL VELMORANT_STAND_IN WriteConsoleW(HANDLE console, const void* text, DWORD units, DWORD* written,
                                      void* reserved);
DWORD VELMORANT_STAND_IN GetConsoleProcessList(DWORD* processes, DWORD count);

// How the program the host runs was started, which its standard handles and its console
// follow: from a command prompt, its output to a pipe or file (the host's own standard
// handles), or to the prompt's console window; or from Explorer, in a console window of its own.
enum class ProgramStart { PromptRedirected, PromptConsole, OwnConsole };
void StartedAs(ProgramStart start);

// Handles, events and threads (stand_in_handles.cpp).
BOOL VELMORANT_STAND_IN CloseHandle(HANDLE object);
HANDLE VELMORANT_STAND_IN CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset,
                                       BOOL initialState, LPCSTR name);
HANDLE VELMORANT_STAND_IN GetCurrentProcess();
HANDLE VELMORANT_STAND_IN GetCurrentThread();
DWORD VELMORANT_STAND_IN GetCurrentThreadId();
BOOL VELMORANT_STAND_IN DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                        HANDLE* target, DWORD access, BOOL inherit, DWORD options);
int VELMORANT_STAND_IN GetThreadPriority(HANDLE thread);
void VELMORANT_STAND_IN Sleep(DWORD milliseconds);

// Thread-local storage slots (stand_in_tls.cpp).
DWORD VELMORANT_STAND_IN TlsAlloc();
BOOL VELMORANT_STAND_IN TlsFree(DWORD index);
void* VELMORANT_STAND_IN TlsGetValue(DWORD index);
BOOL VELMORANT_STAND_IN TlsSetValue(DWORD index, void* value);

// Critical sections (stand_in_critical_sections.cpp).
void VELMORANT_STAND_IN InitializeCriticalSection(CRITICAL_SECTION* section);
void VELMORANT_STAND_IN EnterCriticalSection(CRITICAL_SECTION* section);
BOOL VELMORANT_STAND_IN TryEnterCriticalSection(CRITICAL_SECTION* section);
void VELMORANT_STAND_IN LeaveCriticalSection(CRITICAL_SECTION* section);
void VELMORANT_STAND_IN DeleteCriticalSection(CRITICAL_SECTION* section);

// Slim reader/writer locks and condition variables (stand_in_slim_locks.cpp).
void VELMORANT_STAND_IN AcquireSRWLockExclusive(SRWLOCK* lock);
void VELMORANT_STAND_IN ReleaseSRWLockExclusive(SRWLOCK* lock);
void VELMORANT_STAND_IN AcquireSRWLockShared(SRWLOCK* lock);
void VELMORANT_STAND_IN ReleaseSRWLockShared(SRWLOCK* lock);
void VELMORANT_STAND_IN WakeAllConditionVariable(CONDITION_VARIABLE* variable);
BOOL VELMORANT_STAND_IN SleepConditionVariableSRW(CONDITION_VARIABLE* variable, SRWLOCK* lock,
                                                  DWORD milliseconds, ULONG flags);

// The process: modules, last error, vectored exception handlers (stand_in_process.cpp).
HMODULE VELMORANT_STAND_IN GetModuleHandleA(LPCSTR name);
BOOL VELMORANT_STAND_IN GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
DWORD VELMORANT_STAND_IN GetLastError();
void VELMORANT_STAND_IN SetLastError(DWORD code);
void* VELMORANT_STAND_IN AddVectoredExceptionHandler(DWORD first,
                                                     PVECTORED_EXCEPTION_HANDLER handler);
DWORD VELMORANT_STAND_IN RemoveVectoredExceptionHandler(void* handle);

// Loading and freeing a DLL as the game does (stand_in_library.cpp, in the loader's library).
HMODULE VELMORANT_STAND_IN LoadLibraryA(LPCSTR name);
BOOL VELMORANT_STAND_IN FreeLibrary(HMODULE module);

// The process's local atom table (stand_in_atoms.cpp).
ATOM VELMORANT_STAND_IN AddAtomA(LPCSTR name);
ATOM VELMORANT_STAND_IN FindAtomA(LPCSTR name);
ATOM VELMORANT_STAND_IN DeleteAtom(ATOM atom);

// msvcrt: the heap (stand_in_heap.cpp).
void* VELMORANT_CRT_STAND_IN malloc(std::size_t size);
void* VELMORANT_CRT_STAND_IN calloc(std::size_t count, std::size_t size);
void* VELMORANT_CRT_STAND_IN realloc(void* block, std::size_t size);
void VELMORANT_CRT_STAND_IN free(void* block);

// msvcrt: start-up and its locks (stand_in_runtime.cpp).
using InitRoutine = void (*)();
void VELMORANT_CRT_STAND_IN _initterm(InitRoutine* begin, InitRoutine* end);
void VELMORANT_CRT_STAND_IN _lock(int lock);
void VELMORANT_CRT_STAND_IN _unlock(int lock);

// msvcrt: standard input and output as FILE streams (stand_in_stdio.cpp). _iob is msvcrt's
// array of streams, stdin, stdout and stderr first, which a program's `stdout` points into.
extern "C" unsigned char standin_iob[];
std::size_t VELMORANT_CRT_STAND_IN fwrite(const void* data, std::size_t size, std::size_t count,
                                          void* stream);
int VELMORANT_CRT_STAND_IN fflush(void* stream);
int VELMORANT_CRT_STAND_IN getchar();

// msvcrt and KERNEL32: what a program's C runtime start-up asks for, its command line first
// (stand_in_program_start.cpp).
struct STARTUPINFOW;
void VELMORANT_CRT_STAND_IN __set_app_type(int type);
int* VELMORANT_CRT_STAND_IN __p__fmode();
int* VELMORANT_CRT_STAND_IN __p__commode();
void VELMORANT_CRT_STAND_IN __setusermatherr(void* handler);
int VELMORANT_CRT_STAND_IN __wgetmainargs(int* argc, LPWSTR** argv, LPWSTR** environment,
                                          int expandWildcards, void* startInfo);
LPWSTR* VELMORANT_CRT_STAND_IN __p__wcmdln();
extern LPWSTR* standin_winitenv;
LPWSTR VELMORANT_STAND_IN GetCommandLineW();
void VELMORANT_STAND_IN GetStartupInfoW(STARTUPINFOW* info);
void* VELMORANT_STAND_IN SetUnhandledExceptionFilter(void* filter);
// The program's arguments, its own path first, from which its command line is made as a
// command prompt quotes it.
void GiveCommandLine(const std::vector<std::string>& arguments);

// msvcrt: the program's end (stand_in_program_end.cpp): the _onexit table, run by _cexit and
// by exit, which then ends the process with the status.
using ExitRoutine = int(__attribute__((cdecl)) *)();
ExitRoutine VELMORANT_CRT_STAND_IN _onexit(ExitRoutine routine);
void VELMORANT_CRT_STAND_IN _cexit();
[[noreturn]] void VELMORANT_CRT_STAND_IN exit(int status);
// What the host does last when the program ends: Windows' ExitProcess, which detaches the
// program's modules, TLS callbacks included.
void AtProcessEnd(void (*ending)());
int* VELMORANT_CRT_STAND_IN _errno();

// Processes by their handles, for reading only (stand_in_process_handles.cpp), over the
// processes the host shows (listed_processes.h).
HANDLE VELMORANT_STAND_IN OpenProcess(DWORD access, BOOL inherit, DWORD id);
DWORD VELMORANT_STAND_IN GetCurrentProcessId();
DWORD VELMORANT_STAND_IN GetProcessId(HANDLE process);
BOOL VELMORANT_STAND_IN GetExitCodeProcess(HANDLE process, DWORD* code);
BOOL VELMORANT_STAND_IN IsWow64Process(HANDLE process, BOOL* emulated);
BOOL VELMORANT_STAND_IN QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name,
                                                   DWORD* units);
BOOL VELMORANT_STAND_IN ReadProcessMemory(HANDLE process, const void* address, void* buffer,
                                          SIZE_T length, SIZE_T* copied);

// The snapshots of the processes and of a process's modules (stand_in_snapshots.cpp).
HANDLE VELMORANT_STAND_IN CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL VELMORANT_STAND_IN Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL VELMORANT_STAND_IN Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL VELMORANT_STAND_IN Module32FirstW(HANDLE snapshot, MODULEENTRY32W* entry);
BOOL VELMORANT_STAND_IN Module32NextW(HANDLE snapshot, MODULEENTRY32W* entry);

// ntdll's handle and its NtQueryInformationProcess (stand_in_ntdll.cpp).
HMODULE VELMORANT_STAND_IN GetModuleHandleW(LPCWSTR name);
void* VELMORANT_STAND_IN GetProcAddress(HMODULE module, LPCSTR name);
NTSTATUS VELMORANT_STAND_IN NtQueryInformationProcess(HANDLE process, int informationClass,
                                                      void* information, ULONG length,
                                                      ULONG* returned);

// What the stand-ins hold for their callers right now, so that a host can tell whether a DLL
// gives back everything it took.
struct Holdings {
    std::size_t tlsSlots = 0;
    std::size_t handles = 0;
    std::size_t heapBytes = 0;
    std::size_t heapBlocks = 0;
    std::size_t criticalSections = 0;
    std::size_t exceptionHandlers = 0;
    std::size_t atoms = 0;

    bool operator==(const Holdings&) const = default;
};
Holdings HeldNow();

// Windows guarantees every process at least 64 TLS slots and offers 1,088; a host may lower
// the limit to see whether a DLL's slot use stays within the guarantee.
constexpr std::size_t WindowsTlsSlots = 1088;
void LimitTlsSlots(std::size_t slots);

// For the test that the host's heap checks catch a leak: from now on the heap stand-in keeps
// every 100th block the DLL frees, as a DLL that leaked it would.
void PlantLeak();

}  // namespace standin
