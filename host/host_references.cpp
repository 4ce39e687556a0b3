#include "host/host_references.h"

#include <new>

#include "host/host_address.h"
#include "host/host_build.h"
#include "host/host_places.h"

namespace host {

void* HostCameraPtr = nullptr;
HostRoutineAddresses HostRoutines = {};

std::uintptr_t ResolveHostRef(std::uint32_t address) {
    return HostAddress(IsBoundBuild(HostBuild()) ? address : 0);
}

// Identifying the host build reads the host's memory, which can run out of memory; nothing may
// escape the library's start-up, which calls this inside the host's loading of the library.
bool ResolveHostReferences() noexcept {
    try {
        HostCameraPtr = reinterpret_cast<void*>(ResolveHostRef(HostCamera));
        HostRoutines = {HostAddress(QueryPlayerVehicleAddress), HostAddress(VectorMagnitudeAddress),
                        HostAddress(ApplyCameraJoltAddress)};
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace host
