#if !defined(_WIN32)

#include <dlfcn.h>

#include <stdexcept>

#include "plugin_library.h"

PluginLibrary::PluginLibrary(const std::string& path)
    : handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) {
        failure = ::dlerror();
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

void PluginLibrary::endProcess() {
    throw std::invalid_argument("the end of the process is modelled by the PE host alone");
}

#endif
