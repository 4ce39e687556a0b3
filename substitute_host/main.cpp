// The substitute host: a stand-in for the game that loads the plug-in through the platform's
// loader (dlopen, LoadLibraryA).
#include "run_substitute_host.h"

int main(int argc, char** argv) {
    return RunSubstituteHost(argc, argv);
}
