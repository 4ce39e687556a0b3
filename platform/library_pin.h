#pragma once

namespace platform {

// Keeps the library that holds this code mapped for the rest of the process, however often it
// is unloaded, and even when asked while it is being unloaded (from its static destructors): its
// code and data stay where they are, though its destructors have run. Returns whether the
// platform agreed; there is nothing to undo.
[[nodiscard]] bool keep_this_library_loaded();

}  // namespace platform
