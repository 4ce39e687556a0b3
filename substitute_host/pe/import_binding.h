#pragma once

#include "pe/image_file.h"
#include "pe/image_mapping.h"

namespace pe {

// Fills the image's import address tables: each import, named in its lookup table, gets the
// address the PE host binds it to. An import by ordinal, or one the host does not know, refuses
// the DLL, naming it.
void BindImports(const ImageFile& file, const MappedImage& image);

}  // namespace pe
