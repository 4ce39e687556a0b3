#include "host/host_references.h"

#include "host/host_address.h"
#include "host/host_game.h"

void* const HostCameraPtr = reinterpret_cast<void*>(ResolveHostRef(HostCamera));
