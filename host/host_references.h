#pragma once

// The host camera object, resolved while the library starts (see ResolveHostRef), before any
// other object of the library is built: the object the tick handler asks to shake. Null or
// meaningless outside the bound builds, where nothing reads it.
extern void* HostCameraPtr;
