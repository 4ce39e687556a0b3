// The PE host's loader behind the substitute host's plug-in interface, in place of dlopen.
#include <string>

#include "pe/flat_holdings.h"
#include "pe/stand_ins.h"
#include "plugin_library.h"

PluginLibrary::PluginLibrary(const std::string& path)
    : handle(standin::LoadLibraryA(path.c_str())) {
    if (handle == nullptr) {
        failure = "the DLL's entry point refused DLL_PROCESS_ATTACH (error " +
                  std::to_string(standin::GetLastError()) + ")";
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) {
        standin::FreeLibrary(static_cast<win::HMODULE>(handle));
        pe::CheckHoldingsAfterUnload();
    }
}
