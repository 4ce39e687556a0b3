#pragma once

#include <string>

#include "pe/image_file.h"

namespace pe {

// Takes a page at the preferred base of the image in `path`, so that its load must relocate
// it. A file the host refuses, or a base it cannot take, stops the run.
void TakePreferredBase(const std::string& path, ImageKind kind);

}  // namespace pe
