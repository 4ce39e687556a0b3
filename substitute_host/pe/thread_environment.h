#pragma once

#include <cstdint>
#include <functional>

#include "pe/windows_types.h"

// What Windows code finds on its thread: a thread environment block (NT_TIB first) at %fs:0,
// with the process environment block, the last-error value and the TLS slots where Windows
// keeps them, and the x87 unit at Windows' precision.
namespace pe {

// Gives the calling thread its TEB (once; later calls change nothing) and sets its x87 control
// word to 0x27F: 53-bit precision, every exception masked, as Windows starts threads.
void EnterWindowsThread();

// The process's PEB, which every thread's TEB points to.
std::uint8_t* ProcessEnvironmentBlock();

// The calling thread's TEB; it must have entered.
std::uint8_t* CurrentTeb();

// Fields of the calling thread's TEB.
win::DWORD& LastErrorValue();
// Slot `index` of the thread's TLS slots: the first 64 in the TEB itself, the rest in the
// expansion array it points to, made on first use. `index` must be below 1,088.
void*& TlsSlot(std::uint8_t* teb, win::DWORD index);
// Where the loader keeps the thread's per-module blocks of implicit TLS.
void**& ThreadLocalStoragePointer();

// Runs `visit` on the TEB of every thread that has entered.
void ForEachTeb(const std::function<void(std::uint8_t*)>& visit);

constexpr std::uint16_t WindowsX87ControlWord = 0x27F;
std::uint16_t X87ControlWord();

}  // namespace pe
