#pragma once

#include <cstdint>
#include <vector>

#include "pe/image_file.h"
#include "pe/image_mapping.h"

// What the loader runs in a DLL as Windows' LoadLibrary and FreeLibrary do: its implicit TLS
// for the loading thread, its TLS callbacks, then its entry point, with DLL_PROCESS_ATTACH on
// load and DLL_PROCESS_DETACH on unload, the module's base as first argument and null as third
// (the value for a dynamic load and unload); and, on each thread that starts or ends while it
// is loaded, DLL_THREAD_ATTACH and DLL_THREAD_DETACH.
namespace pe {

class ModuleEntry {
public:
    // Reads the TLS directory; a callback outside the image refuses the DLL.
    ModuleEntry(const ImageFile& file, const MappedImage& image);
    ~ModuleEntry();
    ModuleEntry(const ModuleEntry&) = delete;
    ModuleEntry& operator=(const ModuleEntry&) = delete;

    // Gives the loading thread the module's block of implicit TLS and writes the module's TLS
    // index into the image; done before the image's pages get their final protection.
    void allocateTls();
    // Runs the TLS callbacks and the entry point; returns what the entry point returned (true
    // without one).
    bool attach();
    void detach();
    // DLL_THREAD_ATTACH and DLL_THREAD_DETACH, on the thread that starts or ends, which gets
    // the module's block of implicit TLS first and loses it last, as Windows does it.
    void attachThread();
    void detachThread();
    // DLL_PROCESS_DETACH as Windows gives it when the process ends: a non-null third argument.
    void detachAtProcessEnd();

    // A program's entry point is no DllMain: Windows runs the program's TLS callbacks with
    // DLL_PROCESS_ATTACH, then calls its entry point without arguments, which its C runtime
    // ends the process from (this returns what it returned, if it did). At the end of the
    // process only the callbacks run, with DLL_PROCESS_DETACH.
    int startProgram();
    void endProgram();

private:
    bool notify(std::uint32_t reason, void* reserved);
    void notifyCallbacks(std::uint32_t reason, void* reserved);
    // Makes the calling thread's block of the module's implicit TLS from the template.
    std::uint8_t* giveThreadTls();

    std::uintptr_t base;
    std::uintptr_t entryPoint = 0;
    std::vector<std::uintptr_t> callbacks;
    // Implicit TLS: the template, the slot the module's index is written to, the block made.
    std::vector<std::uint8_t> tlsTemplate;
    std::uint32_t tlsIndexRva = 0;
    bool hasTls = false;
    std::uint32_t tlsIndex = 0;
    std::uint8_t* tlsBlock = nullptr;
    const MappedImage& image;
};

}  // namespace pe
