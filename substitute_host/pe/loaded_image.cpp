/*
 * Loads one PE image by running the loader's steps in a fixed order inside a Windows thread
 * environment, then lists it among the loaded modules.
 */
#include "pe/loaded_image.h"

#include "pe/import_binding.h"
#include "pe/loaded_modules.h"
#include "pe/relocation.h"
#include "pe/run_stop.h"
#include "pe/thread_environment.h"

namespace pe {

LoadedImage::LoadedImage(const std::string& path, ImageKind kind) {
    EnterWindowsThread();
    try {
        file = ReadImageFile(path, kind);
        image = MapImage(file);
        Relocate(file, image);
        BindImports(file, image);
        entry = std::make_unique<ModuleEntry>(file, image);
        // Comes before ProtectImage, since allocateTls writes the TLS index into the image.
        entry->allocateTls();
        ProtectImage(file, image);
    } catch (const ImageRefused& refusal) {
        StopRun(path + ": " + refusal.what());
    }
    AddLoadedModule(path, image.address(), image.size);
}

}  // namespace pe
