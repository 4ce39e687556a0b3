#if !defined(_WIN32)

#include <iostream>

#include "checker/system_services.h"

// A terminal is the shell's, which stays open after the program ends.
bool ConsoleIsThisProgramsAlone() {
    return false;
}

std::ostream& PlayerOutput() {
    return std::cout;
}

std::optional<std::string> NarrowFileName(const std::filesystem::path& name) {
    return name.native();
}

#endif
