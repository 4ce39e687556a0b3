/*
 * ExpectFlatHoldings arms the check. After that, each CheckHoldingsAfterUnload call counts the
 * unload and compares a fresh snapshot with the one taken at the first armed unload. Unloads
 * before arming are neither counted nor recorded.
 */
#include "pe/flat_holdings.h"

#include <optional>
#include <string>

#include "pe/run_stop.h"
#include "pe/stand_ins.h"

namespace pe {

namespace {

bool expected = false;
long unloads = 0;
// Empty until the first armed unload, whose snapshot becomes the baseline for every later
// comparison.
std::optional<standin::Holdings> afterFirst;

std::string Describe(const standin::Holdings& held) {
    return std::to_string(held.tlsSlots) + " TLS slots, " + std::to_string(held.handles) +
           " handles, " + std::to_string(held.heapBytes) + " heap bytes in " +
           std::to_string(held.heapBlocks) + " blocks, " + std::to_string(held.criticalSections) +
           " critical sections, " + std::to_string(held.exceptionHandlers) +
           " exception handlers, " + std::to_string(held.atoms) + " atoms";
}

}  // namespace

void ExpectFlatHoldings() {
    expected = true;
}

void CheckHoldingsAfterUnload() {
    if (!expected) {
        return;
    }
    ++unloads;
    const standin::Holdings now = standin::HeldNow();
    // The first armed unload only records. For example, unloads 2 and 3 are each compared with
    // unload 1's figures.
    if (!afterFirst) {
        afterFirst = now;
    } else if (now != *afterFirst) {
        StopRun("the stand-ins' holdings grew: after unload " + std::to_string(unloads) + ", " +
                Describe(now) + "; after the first, " + Describe(*afterFirst));
    }
}

}  // namespace pe
