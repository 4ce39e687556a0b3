#pragma once

#include "pe_image/byte_source.h"

namespace checker {

// Whether the image in `bytes`, as it lies in memory, is the Linux library's: it carries the
// note "Velmorant" in a note segment its program headers list.
bool CarriesVelmorantNote(const pe::ByteSource& bytes);

}  // namespace checker
