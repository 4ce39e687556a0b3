#pragma once

// Keeping this library in the process for good, asked by a call site that still leads into the
// library after its write-back (see scoped_basic::stranded). Each program links one definition:
// the operating system's (library_pin_os.cpp, target velmorant_library_pin_os) or a recorder
// of its own, as the tests that strand sites do.
namespace patch {

void keep_library_loaded();

}  // namespace patch
