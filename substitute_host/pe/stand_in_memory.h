#pragma once

#include <cstddef>
#include <cstdint>

// What the memory stand-ins need from the loader: which ranges hold mapped PE images, whose
// pages Windows reports as image memory and may give copy-on-write protections.
namespace standin {

void NoteImage(std::uintptr_t base, std::size_t size);
void ForgetImage(std::uintptr_t base, std::size_t size);

}  // namespace standin
