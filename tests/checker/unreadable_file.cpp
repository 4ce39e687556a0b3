/*
 * Makes a file unopenable for the object's lifetime and restores access when it goes: on Windows
 * by holding the file open with no sharing, elsewhere by clearing every permission bit and, under
 * root, switching the effective user.
 */
#include "checker/unreadable_file.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

UnreadableFile::UnreadableFile(const std::filesystem::path& path) : path(path) {
    held = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
}

UnreadableFile::~UnreadableFile() {
    ::CloseHandle(held);
}

#else

UnreadableFile::UnreadableFile(const std::filesystem::path& path) : path(path) {
    EXPECT_EQ(::chmod(path.c_str(), 0), 0);
    if (::geteuid() == 0) {
        constexpr uid_t Nobody = 65534;
        // Only the effective uid changes, so the process can switch back to root in the
        // destructor.
        EXPECT_EQ(::seteuid(Nobody), 0);
        asOther = true;
    }
}

UnreadableFile::~UnreadableFile() {
    if (asOther) {
        EXPECT_EQ(::seteuid(0), 0);
    }
    ::chmod(path.c_str(), 0644);
}

#endif
