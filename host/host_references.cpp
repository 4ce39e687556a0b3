#include "host/host_references.h"

#include <new>

#include "host/host_address.h"
#include "host/host_build.h"
#include "host/host_places.h"

void* HostCameraPtr = nullptr;
HostRoutineAddresses HostRoutines = {};

std::uintptr_t ResolveHostRef(std::uint32_t address) {
    return HostAddress(IsBoundBuild(HostBuild()) ? address : 0);
}

namespace {

bool resolved = false;

// The host references come first at start-up, ahead of every other object of the library
// whatever the link order: the first of them identifies the host build. Identifying it reads
// the host's memory, which can run out of memory; nothing may escape a static initialiser.
struct HostReferences {
    HostReferences() noexcept {
        try {
            HostCameraPtr = reinterpret_cast<void*>(ResolveHostRef(HostCamera));
            HostRoutines = {HostAddress(QueryPlayerVehicleAddress),
                            HostAddress(VectorMagnitudeAddress),
                            HostAddress(ApplyCameraJoltAddress)};
            resolved = true;
        } catch (const std::bad_alloc&) {
        }
    }
};
const HostReferences references __attribute__((init_priority(101)));

}  // namespace

bool HostReferencesResolved() {
    return resolved;
}
