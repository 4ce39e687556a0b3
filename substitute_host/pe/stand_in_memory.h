#pragma once

#include <cstddef>
#include <cstdint>

#include "pe/windows_types.h"

// What the memory stand-ins need from the loader: which ranges hold mapped PE images, whose
// pages Windows reports as image memory and may give copy-on-write protections.
namespace standin {

using namespace win;

void NoteImage(std::uintptr_t base, std::size_t size);
void ForgetImage(std::uintptr_t base, std::size_t size);

// While refused, VirtualProtect changes nothing and fails with ERROR_ACCESS_DENIED, as under a
// policy that forbids writable code.
void RefuseProtectionChanges(bool refuse);
// VirtualProtect without the refusal, for the host's own changes.
BOOL ChangeProtection(void* address, SIZE_T size, DWORD newProtect, DWORD* oldProtect);

}  // namespace standin
