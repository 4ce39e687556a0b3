#pragma once

// Each thread's records of the exceptions it is handling, which the C++ runtime of the Windows
// library keeps in a fixed table in the library's own image
// (runtime_exception_records_windows.cpp). A thread holds an entry of the table only while it
// handles an exception: from the allocation of its first to the release of its last.
namespace platform {

// Gives the calling thread an entry of its own, if it has none, before it throws; waits for
// one to be given back when every entry is taken.
void hold_exception_records();

// Gives the calling thread's entry back once it handles no exception any more.
void release_exception_records_when_idle();

// Gives the calling thread's entry back; for a thread that leaves the process while the
// library is loaded.
void release_exception_records();

}  // namespace platform
