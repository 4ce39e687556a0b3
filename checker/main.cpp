#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/system_services.h"

namespace {

// Windows hands the program its arguments as UTF-16, which names any file; elsewhere they are
// the bytes the shell passed.
template <typename Character>
int Run(int argc, Character** argv) {
    std::ostream& out = PlayerOutput();
    const CheckerStart start{std::vector<std::filesystem::path>(argv + 1, argv + argc),
                             ConsoleIsThisProgramsAlone()};
    try {
        return RunChecker(start, out, std::cin);
    } catch (const std::bad_alloc&) {
        out << "velmorant-check: out of memory" << std::endl;
    } catch (const std::exception& error) {
        out << "velmorant-check: " << error.what() << std::endl;
    }
    return 1;
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
    return Run(argc, argv);
}
#else
int main(int argc, char** argv) {
    return Run(argc, argv);
}
#endif
