// The PE host for programs: runs a Windows console program (a PE32 i386 EXE) in the current
// folder, with its own loader and the Windows stand-ins, under qemu-i386.
//
//   pe_program_host [--base-taken] [--console | --own-console] PROGRAM [ARGUMENT...]
//
// --base-taken: a page at the program's preferred base is taken first, so it runs relocated.
// The program's standard output and input are the host's. Without an option it was started
// from a command prompt with them redirected (a pipe or a file, as the host's are); with
// --console, from a command prompt writing to its console window; with --own-console, from
// Explorer, in a console window of its own. A console's text reaches the host's standard output
// in UTF-8, and what is typed into it comes from the host's standard input. The arguments reach
// the program as given; its own path is its Windows name (drive Z: is the Linux root). The host
// ends with the program's exit status.
#include <iostream>
#include <string>
#include <vector>

#include "pe/pe_program.h"
#include "pe/preferred_base.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

int main(int argc, char** argv) {
    int first = 1;
    const bool baseTaken = first < argc && std::string(argv[first]) == "--base-taken";
    first += baseTaken ? 1 : 0;
    standin::ProgramStart start = standin::ProgramStart::PromptRedirected;
    if (first < argc && std::string(argv[first]) == "--console") {
        start = standin::ProgramStart::PromptConsole;
        ++first;
    } else if (first < argc && std::string(argv[first]) == "--own-console") {
        start = standin::ProgramStart::OwnConsole;
        ++first;
    }
    if (first >= argc) {
        std::cerr << "usage: pe_program_host [--base-taken] [--console | --own-console] PROGRAM "
                     "[ARGUMENT...]\n";
        return 2;
    }
    pe::EnterWindowsThread();
    if (baseTaken) {
        pe::TakePreferredBase(argv[first], pe::ImageKind::Program);
    }
    standin::StartedAs(start);
    pe::RunProgram(argv[first], {argv + first + 1, argv + argc});
}
