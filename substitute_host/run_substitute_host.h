#pragma once

// Runs the substitute host on its command line (see README.md) and returns its exit status.
int RunSubstituteHost(int argc, char** argv);
