#include "hooks/library_pin.h"
#include "platform/library_pin.h"

namespace patch {

void keep_library_loaded() {
    platform::keep_this_library_loaded();
}

}  // namespace patch
