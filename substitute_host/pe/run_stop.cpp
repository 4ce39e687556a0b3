#include "pe/run_stop.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace pe {

void StopRun(const std::string& what) {
    std::cout.flush();
    std::fflush(stdout);
    const std::string line = "pe host: " + what + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
    // Static destructors would run the DLL's teardown in a process that is giving up on it.
    ::_exit(1);
}

}  // namespace pe
