#pragma once

#include "pe/image_file.h"
#include "pe/image_mapping.h"

namespace pe {

// Moves every absolute address in the image by the distance between where it lies and its
// preferred base, as its base relocations list them. Nothing to do at the preferred base.
void Relocate(const ImageFile& file, const MappedImage& image);

}  // namespace pe
