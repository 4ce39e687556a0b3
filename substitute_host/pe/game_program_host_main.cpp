// The PE host for programs, with a game running beside the program: the host lays out the
// stand-in game's image of a build, loads the DLLs a plug-in loader would load into the game,
// lets another program patch the game's call sites if asked, and then runs a Windows console
// program in the same process, which sees the host's process as the running game. So the
// shipping checker's live check reads a game in which the shipping DLL runs.
//
//   pe_game_program_host --game FILE BUILD [--load DLL]... [--patch SITE]... PROGRAM
//                        [ARGUMENT...]
//
// --game FILE BUILD  the game's program is FILE (the process's program as the system lists it);
//                    its image lies at the game's preferred base as build BUILD (a build's
//                    number, or `none`) lays it out
// --load DLL         loads DLL into the game, as a plug-in loader does, after those before it
// --patch SITE       another program then patches the site (`tick`, `init`) as a second
//                    call-site hook would
// The program runs as pe_program_host runs it without options, its output redirected.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "game.h"
#include "host_span.h"
#include "pe/listed_processes.h"
#include "pe/pe_program.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace {

int Usage() {
    std::cerr << "usage: pe_game_program_host --game FILE BUILD [--load DLL]... [--patch SITE]... "
                 "PROGRAM [ARGUMENT...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[1]) != "--game") {
        return Usage();
    }
    const std::string gameFile = argv[2];
    const std::string build = argv[3];
    std::vector<std::string> libraries;
    std::vector<std::size_t> patched;
    int at = 4;
    for (; at + 1 < argc; at += 2) {
        const std::string option = argv[at];
        if (option == "--load") {
            libraries.push_back(argv[at + 1]);
        } else if (option == "--patch" && FindGameSite(argv[at + 1])) {
            patched.push_back(*FindGameSite(argv[at + 1]));
        } else {
            break;
        }
    }
    if (at >= argc) {
        return Usage();
    }
    pe::EnterWindowsThread();
    PresentBuild(build == "none" ? 0 : static_cast<std::uint32_t>(std::stoul(build)));
    for (const std::string& library : libraries) {
        if (standin::LoadLibraryA(library.c_str()) == nullptr) {
            std::cerr << "pe host: " << library << ": its entry point refused to load\n";
            return 1;
        }
    }
    for (const std::size_t site : patched) {
        PatchSiteAsAnotherProgram(site);
    }
    // The game's image: its headers at its preferred base, then the span of its places.
    const std::uintptr_t imageBase = HostSpanBegin - 0x1000;
    pe::PlayGame(gameFile, imageBase, HostSpanEnd - imageBase);
    standin::StartedAs(standin::ProgramStart::PromptRedirected);
    pe::RunProgram(argv[at], {argv + at + 1, argv + argc});
}
