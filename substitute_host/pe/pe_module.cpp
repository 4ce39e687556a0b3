#include "pe/pe_module.h"

#include "pe/import_binding.h"
#include "pe/loaded_modules.h"
#include "pe/relocation.h"
#include "pe/run_stop.h"
#include "pe/thread_environment.h"

namespace pe {

PeModule::PeModule(const std::string& path) {
    EnterWindowsThread();
    try {
        file = ReadImageFile(path);
        image = MapImage(file);
        Relocate(file, image);
        BindImports(file, image);
        entry = std::make_unique<ModuleEntry>(file, image);
        entry->allocateTls();
        ProtectImage(file, image);
    } catch (const ImageRefused& refusal) {
        StopRun(path + ": " + refusal.what());
    }
    AddLoadedModule(path, image.address(), image.size);
    isAttached = entry->attach();
    if (!isAttached) {
        // Windows detaches a DLL that refused to attach before LoadLibrary fails.
        entry->detach();
    }
}

void PeModule::endProcess() {
    if (isAttached) {
        isAttached = false;
        entry->detachAtProcessEnd();
    }
}

void PeModule::threadStarts() {
    if (isAttached) {
        entry->attachThread();
    }
}

void PeModule::threadEnds() {
    if (isAttached) {
        entry->detachThread();
    }
}

// A pinned module, even one pinned during its own detach, stays as it is: mapped, listed, with its
// TLS, and never detached again.
PeModule::~PeModule() {
    if (!IsPinned(image.address()) && isAttached) {
        entry->detach();
    }
    if (IsPinned(image.address())) {
        static_cast<void>(entry.release());
        return;
    }
    entry.reset();
    RemoveLoadedModule(image.address());
    UnmapImage(image);
}

}  // namespace pe
