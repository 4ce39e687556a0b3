// The PE host's loader behind the substitute host's plug-in interface, in place of dlopen.
#include <string>

#include "allocation_refusal.h"
#include "pe/flat_holdings.h"
#include "pe/mapping_log.h"
#include "pe/pe_module.h"
#include "pe/stand_ins.h"
#include "pe/vanished_threads.h"
#include "plugin_library.h"

namespace {

// The handle that LoadLibraryA returns is the module's base address, so turning it back into an
// integer finds the module that was loaded there.
pe::PeModule& Module(void* handle) {
    return pe::LibraryModule(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
    {
        // The block limits the PluginCode guard to the load call, so the DLL's attach code runs
        // under it but the mapping log below does not.
        const refusal::PluginCode plugin;
        handle = standin::LoadLibraryA(path.c_str());
    }
    // A null handle means LoadLibraryA failed; the destructor then skips FreeLibrary and the
    // holdings check.
    if (handle == nullptr) {
        failure = "the DLL's entry point refused DLL_PROCESS_ATTACH (error " +
                  std::to_string(standin::GetLastError()) + ")";
        return;
    }
    pe::LogMapping(Module(handle).base(), Module(handle).size());
}

void PluginLibrary::endProcess() {
    // The threads vanish before the module is told the process is ending.
    pe::ThreadsVanish();
    Module(handle).endProcess();
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        {
            const refusal::PluginCode plugin;
            standin::FreeLibrary(static_cast<win::HMODULE>(handle));
        }
        pe::CheckHoldingsAfterUnload();
    }
}
