#pragma once

#include <string>

// The plug-in, loaded and unloaded through the platform's own loader, as a game's plug-in
// loader would.
class PluginLibrary {
public:
    // Loads the library at `path`; loaded() says whether it worked.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }
    // The process ends as Windows ends one: every other thread is gone, and the library is told
    // so while it stays mapped. Modelled by the PE host alone; elsewhere std::invalid_argument.
    void endProcess();
    // What the loader said when loading failed.
    const std::string& error() const { return failure; }

private:
    void* handle = nullptr;
    std::string failure;
};
