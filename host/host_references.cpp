#include "host/host_references.h"

#include <new>
#include <optional>

#include "host/host_address.h"
#include "host/host_build.h"

namespace host {

void* HostCameraPtr = nullptr;
HostRoutineAddresses HostRoutines = {};

std::uintptr_t ResolveHostRef(std::uint32_t HostPlaces::*place,
                              std::span<const BuildSignature> rows) {
    const std::optional<HostPlaces> places = PlacesOf(HostBuild(), rows);
    return HostAddress(places ? (*places).*place : 0);
}

// Identifying the host build reads the host's memory, which can run out of memory; nothing may
// escape the library's start-up, which calls this inside the host's loading of the library.
bool ResolveHostReferences() noexcept {
    try {
        HostCameraPtr = reinterpret_cast<void*>(ResolveHostRef(&HostPlaces::camera));
        HostRoutines = {ResolveHostRef(&HostPlaces::queryPlayerVehicle),
                        ResolveHostRef(&HostPlaces::vectorMagnitude),
                        ResolveHostRef(&HostPlaces::applyCameraJolt)};
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace host
