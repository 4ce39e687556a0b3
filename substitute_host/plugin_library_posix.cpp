/*
 * Loads the plug-in with dlopen and unloads it with dlclose, each call made while a
 * refusal::PluginCode is in scope.
 */
#if !defined(_WIN32)

#include <dlfcn.h>

#include <stdexcept>

#include "allocation_refusal.h"
#include "plugin_library.h"

namespace {

// The plug-in's start-up runs inside dlopen.
void* Open(const std::string& path) {
    const refusal::PluginCode plugin;
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : handle(Open(path)) {
    if (handle == nullptr) {
        // dlerror's text is copied now, since the next dl call replaces it.
        failure = ::dlerror();
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        const refusal::PluginCode plugin;
        ::dlclose(handle);
    }
}

void PluginLibrary::endProcess() {
    throw std::invalid_argument("the end of the process is modelled by the PE host alone");
}

#endif
