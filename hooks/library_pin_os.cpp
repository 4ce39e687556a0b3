#include "hooks/library_pin.h"
#include "platform/library_pin.h"

namespace patch {

void keep_library_loaded() {
    // A refusal leaves nothing else to try: the stranded site's manager is kept either way.
    static_cast<void>(platform::keep_this_library_loaded());
}

}  // namespace patch
