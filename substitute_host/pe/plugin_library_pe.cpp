// The PE host's loader behind the substitute host's plug-in interface, in place of dlopen.
#include "allocation_refusal.h"
#include "pe/flat_holdings.h"
#include "pe/mapping_log.h"
#include "pe/pe_module.h"
#include "pe/vanished_threads.h"
#include "plugin_library.h"

PluginLibrary::PluginLibrary(const std::string& path) {
    std::unique_ptr<pe::PeModule> module;
    {
        const refusal::PluginCode plugin;
        module = std::make_unique<pe::PeModule>(path);
    }
    pe::LogMapping(module->base(), module->size());
    if (!module->attached()) {
        // What LoadLibraryA reports as ERROR_DLL_INIT_FAILED.
        failure = "the DLL's entry point refused DLL_PROCESS_ATTACH (error 1114)";
        return;
    }
    handle = module.release();
}

void PluginLibrary::endProcess() {
    pe::ThreadsVanish();
    static_cast<pe::PeModule*>(handle)->endProcess();
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        {
            const refusal::PluginCode plugin;
            delete static_cast<pe::PeModule*>(handle);
        }
        pe::CheckHoldingsAfterUnload();
    }
}
