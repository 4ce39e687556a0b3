/*
 * The Windows PluginLibrary: LoadLibraryA loads, FreeLibrary unloads, and a failed load records
 * the error number as text.
 */
#if defined(_WIN32)

#include <windows.h>

#include <stdexcept>

#include "plugin_library.h"

PluginLibrary::PluginLibrary(const std::string& path)
    : handle(reinterpret_cast<void*>(::LoadLibraryA(path.c_str()))) {
    if (handle == nullptr) {
        // Read straight after the failed call, before anything resets it.
        failure = "LoadLibraryA failed with error " + std::to_string(::GetLastError());
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        ::FreeLibrary(reinterpret_cast<HMODULE>(handle));
    }
}

void PluginLibrary::endProcess() {
    throw std::invalid_argument("the end of the process is modelled by the PE host alone");
}

#endif
