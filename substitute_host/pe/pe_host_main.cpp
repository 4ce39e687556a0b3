// The PE host: the substitute host built for 32-bit x86 Linux, loading a Windows DLL with its
// own PE loader and KERNEL32/msvcrt stand-ins instead of dlopen. Runs under qemu-i386.
//
//   substitute_host_pe [--tls-slots N] [--base-taken] [--high] [--flat-holdings] [--plant-leak]
//                      [--mapping-log FILE] [--table] [--chart FILE] DLL SCENARIO
//
// --tls-slots N     the stand-ins offer N TLS slots (0 or more) instead of Windows' 1,088
// --base-taken      a page at the DLL's preferred base is taken first, so the DLL is relocated
// --high            the DLL and the heap the stand-ins hand it lie above 2 GiB, as in a
//                   large-address-aware game
// --flat-holdings   after every unload the stand-ins must hold what they held after the first
// --plant-leak      the heap stand-in keeps every 100th block the DLL frees (a planted leak, for
//                   the test that the heap checks catch one)
// --mapping-log FILE  each load of the DLL writes where it was mapped to FILE (see mapping_log.h)
// The rest is the substitute host's own command line.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "pe/flat_holdings.h"
#include "pe/high_placement.h"
#include "pe/mapping_log.h"
#include "pe/preferred_base.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "run_substitute_host.h"

int main(int argc, char** argv) {
    std::vector<char*> passedOn{argv[0]};
    bool baseTaken = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--tls-slots" && i + 1 < argc) {
            char* end = nullptr;
            const long slots = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || slots < 0) {
                std::cerr << "--tls-slots takes a count, 0 or more\n";
                return 2;
            }
            standin::LimitTlsSlots(static_cast<std::size_t>(slots));
        } else if (argument == "--base-taken") {
            baseTaken = true;
        } else if (argument == "--high") {
            pe::PlaceAboveTwoGiB(true);
        } else if (argument == "--flat-holdings") {
            pe::ExpectFlatHoldings();
        } else if (argument == "--plant-leak") {
            standin::PlantLeak();
        } else if (argument == "--mapping-log" && i + 1 < argc) {
            pe::LogMappingsTo(argv[++i]);
        } else {
            passedOn.push_back(argv[i]);
        }
    }
    pe::EnterWindowsThread();
    // The DLL is the first operand after the substitute host's own options.
    if (baseTaken) {
        for (std::size_t i = 1; i < passedOn.size(); ++i) {
            const std::string argument = passedOn[i];
            if (argument == "--chart") {
                ++i;
            } else if (argument != "--table") {
                pe::TakePreferredBase(argument, pe::ImageKind::Library);
                break;
            }
        }
    }
    passedOn.push_back(nullptr);
    return RunSubstituteHost(static_cast<int>(passedOn.size() - 1), passedOn.data());
}
