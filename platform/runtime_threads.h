#pragma once

// The thread services that the statically linked C++ runtime of the Windows library needs
// (one-time start-up locks, the exception emergency pool, the unwinder's frame list, emulated
// thread-local storage), kept inside the library's own image so that an unload leaves nothing
// of them behind in the host process.
namespace platform {

// Runs the destructors of the calling thread's thread-specific values; for a thread that
// leaves the process while the library is loaded.
void release_thread_values();

// Releases the calling thread's values and gives every TLS index back to the process; the
// last thing the library does at unload.
void release_thread_library();

}  // namespace platform
