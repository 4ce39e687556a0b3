#include <exception>
#include <new>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/system_services.h"

namespace {

// Windows hands the program its arguments as UTF-16, which names any file; elsewhere they are
// the bytes the shell passed.
int Run(int argc, checker::NativeCharacter** argv) {
    checker::PlayerConsole& console = checker::StandardConsole();
    try {
        checker::CheckerStart start{{}, checker::ConsoleIsThisProgramsAlone()};
        for (int i = 1; i < argc; ++i) {
            start.arguments.push_back(checker::CheckerText(argv[i]));
        }
        return checker::RunChecker(start, console);
    } catch (const std::bad_alloc&) {
        console.write("velmorant-check: out of memory\n");
    } catch (const std::exception& error) {
        console.write(std::string("velmorant-check: ") + error.what() + "\n");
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
