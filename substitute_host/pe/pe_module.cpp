#include "pe/pe_module.h"

#include "pe/loaded_modules.h"

namespace pe {

PeModule::PeModule(const std::string& path) : loaded(path, ImageKind::Library) {
    isAttached = loaded.entry->attach();
    if (!isAttached) {
        // Windows detaches a DLL that refused to attach before LoadLibrary fails.
        loaded.entry->detach();
    }
}

void PeModule::endProcess() {
    if (isAttached) {
        isAttached = false;
        loaded.entry->detachAtProcessEnd();
    }
}

void PeModule::threadStarts() {
    if (isAttached) {
        loaded.entry->attachThread();
    }
}

void PeModule::threadEnds() {
    if (isAttached) {
        loaded.entry->detachThread();
    }
}

// A pinned module, even one pinned during its own detach, stays as it is: mapped, listed, with its
// TLS, and never detached again.
PeModule::~PeModule() {
    if (!IsPinned(loaded.image.address()) && isAttached) {
        loaded.entry->detach();
    }
    if (IsPinned(loaded.image.address())) {
        static_cast<void>(loaded.entry.release());
        return;
    }
    loaded.entry.reset();
    RemoveLoadedModule(loaded.image.address());
    UnmapImage(loaded.image);
}

}  // namespace pe
