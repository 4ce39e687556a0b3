#pragma once

#include <memory>
#include <string>

#include "pe/image_file.h"
#include "pe/image_mapping.h"
#include "pe/module_entry.h"

namespace pe {

// An image made ready to run as Windows' loader makes one, a DLL's or a program's: checked,
// mapped at its preferred base (relocated when that is taken), its imports bound, the loading
// thread given its implicit TLS, its pages protected, and listed among the loaded modules. Its
// TLS callbacks and entry point have not run yet.
struct LoadedImage {
    // An image the host refuses (see ImageRefused) stops the run with one line naming the file.
    LoadedImage(const std::string& path, ImageKind kind);
    // The entry refers to the file and the image: all three stay where they were made.
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;

    ImageFile file;
    MappedImage image;
    std::unique_ptr<ModuleEntry> entry;
};

}  // namespace pe
