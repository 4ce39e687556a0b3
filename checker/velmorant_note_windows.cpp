#if defined(_WIN32)

#include "checker/velmorant_note.h"

namespace checker {

// The Windows checker looks at Windows programs, whose libraries carry version information
// instead.
bool CarriesVelmorantNote(const pe::ByteSource&) {
    return false;
}

}  // namespace checker

#endif
