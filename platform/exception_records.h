#pragma once

// Each thread's records of the exceptions it is handling, which the C++ runtime of the Windows
// library keeps in a fixed table in the library's own image
// (runtime_exception_records_windows.cpp).
namespace platform {

// Gives the calling thread's entry back; for a thread that leaves the process while the
// library is loaded.
void release_exception_records();

}  // namespace platform
