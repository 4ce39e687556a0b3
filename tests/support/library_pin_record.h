#pragma once

// A recorder of the pins a stranded call site asks for, linked into tests in place of the
// operating system's: it keeps nothing loaded and counts the requests.
int library_pins_asked();
