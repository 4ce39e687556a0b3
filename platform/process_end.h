#pragma once

// Whether the process is ending. On Windows a library is told so at its detach (a non-null
// reserved argument): by then every other thread is gone, wherever it was, perhaps holding a
// lock that will never be let go, and the game's code will not run again. Teardown then takes
// no lock and writes nothing into the game.
namespace platform {

[[nodiscard]] bool process_ending();
void note_process_ending();

}  // namespace platform
