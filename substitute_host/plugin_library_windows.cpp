#if defined(_WIN32)

#include <windows.h>

#include "plugin_library.h"

PluginLibrary::PluginLibrary(const std::string& path)
    : handle(reinterpret_cast<void*>(::LoadLibraryA(path.c_str()))) {
    if (handle == nullptr) {
        failure = "LoadLibraryA failed with error " + std::to_string(::GetLastError());
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        ::FreeLibrary(reinterpret_cast<HMODULE>(handle));
    }
}

#endif
