#pragma once

#include <string>

// The library a test program loads, as its command line names it: the one argument left after
// GoogleTest's own (support/library_argument_main.cpp is such a program's main). Empty when the
// command line names none, as when CTest only lists the program's tests.
const std::string& LibraryArgument();
