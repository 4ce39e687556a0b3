#pragma once

#include <cstdint>
#include <filesystem>

// This test program's own process, and the programs it starts to look at from outside.

std::uint32_t ThisProcessId();
std::filesystem::path ThisProgram();

// A program a test starts in a folder of its choosing, which waits there until the test ends
// it: `sleep` on Linux; on Windows this test program itself, running one test that waits for
// its input to close. Once constructed it runs its own program, past the system's loading of
// it; it is ended at the latest when the object goes.
class WaitingChild {
public:
    explicit WaitingChild(const std::filesystem::path& folder);
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;
    ~WaitingChild();

    // 0 when it could not be started.
    [[nodiscard]] std::uint32_t id() const { return id_; }
    [[nodiscard]] const std::filesystem::path& program() const { return program_; }
    // Ends it and waits, seconds at most, until the system has let it go: true when it has.
    bool end();

private:
    std::uint32_t id_ = 0;
    std::filesystem::path program_;
    bool running_ = false;
#if defined(_WIN32)
    std::intptr_t process_ = 0;
    std::intptr_t input_ = 0;  // its input, which it waits on until closed
#endif
};
