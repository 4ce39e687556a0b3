#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "checker/checker.h"

int main(int argc, char** argv) {
    try {
        return RunChecker(std::vector<std::string>(argv + 1, argv + argc), std::cout);
    } catch (const std::bad_alloc&) {
        std::cout << "velmorant-check: out of memory\n";
    } catch (const std::exception& error) {
        std::cout << "velmorant-check: " << error.what() << "\n";
    }
    return 1;
}
