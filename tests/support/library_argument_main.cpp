/*
 * Runs a test program's tests once GoogleTest has removed its own options, keeping the one
 * argument that may remain as the library.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/library_argument.h"

namespace {

std::string library;

}  // namespace

const std::string& LibraryArgument() {
    return library;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [GoogleTest options] [LIBRARY]\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        library = argv[1];
    }
    return RUN_ALL_TESTS();
}
