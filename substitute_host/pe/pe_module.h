#pragma once

#include <string>

#include "pe/loaded_image.h"

namespace pe {

// A PE32 DLL loaded as LoadLibraryA loads one: checked, mapped, relocated if it could not have
// its preferred base, its imports bound, its pages protected, its TLS callbacks and entry point
// run for DLL_PROCESS_ATTACH. Destroying it runs them for DLL_PROCESS_DETACH and unmaps it.
class PeModule {
public:
    // A DLL the host refuses (see ImageRefused) stops the run with one line naming the file.
    explicit PeModule(const std::string& path);
    ~PeModule();
    PeModule(const PeModule&) = delete;
    PeModule& operator=(const PeModule&) = delete;

    // False when the entry point answered DLL_PROCESS_ATTACH with FALSE; the module is then
    // already detached, as LoadLibraryA leaves it.
    bool attached() const { return isAttached; }
    std::uintptr_t base() const { return loaded.image.address(); }
    std::size_t size() const { return loaded.image.size; }
    // Tells the DLL the process is ending, as Windows does: DLL_PROCESS_DETACH with a non-null
    // third argument. The image stays mapped (the process is going); destroying the module
    // afterwards only unmaps it.
    void endProcess();
    // Tells the DLL that the calling thread starts or ends, as Windows does for every thread
    // that starts or ends while the DLL is loaded (not for the one that loads or unloads it).
    void threadStarts();
    void threadEnds();

private:
    LoadedImage loaded;
    bool isAttached = false;
};

// The module that LoadLibraryA loaded at `base` and FreeLibrary has not yet freed.
PeModule& LibraryModule(std::uintptr_t base);
// Tells every module LoadLibraryA loaded that the calling thread starts, or ends.
void ThreadStartsInLibraries();
void ThreadEndsInLibraries();

}  // namespace pe
