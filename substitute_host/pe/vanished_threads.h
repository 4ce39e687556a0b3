#pragma once

// When Windows ends a process, it ends every thread but the one that ends it, wherever each
// was, before it tells the DLLs: any lock may be held by a thread that is gone and will never
// let it go. Once told so, the lock stand-ins stop the run on any acquisition, as one of those
// would never return.
namespace pe {

void ThreadsVanish();
// Stops the run, naming `what`, when threads have vanished.
void StopIfThreadsVanished(const char* what);

}  // namespace pe
