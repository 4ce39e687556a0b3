/*
 * Loads the DLL named by the test's library argument through the PE host, and finds its pthread_
 * and __cxa_ functions at the addresses the linker map gives for the preferred base, moved to
 * wherever the module was actually mapped. onGameThread runs a body on a new thread that has a
 * Windows thread environment, between the module's thread-start and thread-end calls, and waits
 * for that thread to finish.
 */
#include "pe_host/shipping_dll.h"

#include <fstream>
#include <regex>
#include <thread>

#include "pe/image_file.h"
#include "pe/thread_environment.h"
#include "support/library_argument.h"

namespace {

// Where each function lies when the image has its preferred base, from the linker's map.
std::map<std::string, std::uint32_t> MappedFunctions() {
    const std::string& dll = LibraryArgument();
    const std::string mapPath = dll.substr(0, dll.rfind('.')) + ".map";
    std::ifstream map(mapPath);
    EXPECT_TRUE(map) << "no " << mapPath << ": build the windows-x86 preset first";
    // Only lines holding an 8-hex-digit address followed by a name starting with pthread_ or
    // __cxa_ are taken.
    const std::regex symbol(R"(^\s+0x([0-9a-f]{8})\s+((pthread|__cxa)_\w+)\s*$)");
    std::map<std::string, std::uint32_t> functions;
    for (std::string line; std::getline(map, line);) {
        std::smatch match;
        if (std::regex_match(line, match, symbol)) {
            functions[match[2]] = static_cast<std::uint32_t>(std::stoul(match[1], nullptr, 16));
        }
    }
    return functions;
}

}  // namespace

ShippingDll::ShippingDll() : module(std::make_unique<pe::PeModule>(LibraryArgument())) {
    const auto preferred =
        static_cast<std::uint32_t>(pe::ReadImageFile(LibraryArgument()).headers.imageBase);
    for (const auto& [name, address] : MappedFunctions()) {
        // For example, with a preferred base of 0x10000000, a map address of 0x10001230 and the
        // module mapped at 0x20000000, the function lies at 0x20001230.
        functions[name] = address - preferred + static_cast<std::uint32_t>(module->base());
    }
}

void ShippingDll::onGameThread(const std::function<void()>& body) const {
    // Joining before returning keeps `body`, which is captured by reference, alive for the whole
    // thread.
    std::thread([&] {
        pe::EnterWindowsThread();
        module->threadStarts();
        body();
        module->threadEnds();
    }).join();
}
