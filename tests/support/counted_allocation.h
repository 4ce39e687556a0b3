#pragma once

// Every allocation of a test program that links counted_allocation.cpp goes through its
// replaced operator new, which counts them and can be told to refuse one.
namespace counted_allocation {

// Allocations made so far in the whole program.
long so_far();

// The `nth` allocation from now (1 = the next) throws std::bad_alloc; 0 refuses none.
void refuse(long nth);

}  // namespace counted_allocation
