#pragma once

// A check of the PE host's own: that a DLL gives back what it takes. Once asked for, every
// unload compares what the stand-ins hold (TLS slots, handles, heap, critical sections,
// exception handlers, atoms) with what they held after the first unload, and stops the run on a
// difference.
namespace pe {

void ExpectFlatHoldings();
void CheckHoldingsAfterUnload();

}  // namespace pe
