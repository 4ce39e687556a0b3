#include "pe/handle_table.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"

namespace standin {

Holdings HeldNow() {
    Holdings held;
    held.tlsSlots = TlsSlotsInUse();
    held.handles = OpenHandles();
    held.heapBytes = HeapBytesInUse();
    held.heapBlocks = HeapBlocksInUse();
    held.criticalSections = CriticalSectionsInUse();
    held.exceptionHandlers = ExceptionHandlersInUse();
    held.atoms = AtomsInUse();
    return held;
}

}  // namespace standin
