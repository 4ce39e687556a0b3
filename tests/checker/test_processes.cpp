/*
 * Provides the test program's own process id and file, and WaitingChild, a child process that sits
 * idle in a chosen folder until it is ended, so tests can inspect a running program from outside.
 * On Windows the child is this same test program, rerun with a filter that selects only the
 * disabled WaitingChild test. That test prints a line and then reads its input until the pipe
 * closes, and the constructor waits for the line. Elsewhere the child is `sleep 60`, and a
 * close-on-exec pipe tells the parent whether the exec happened. Both versions bound their waits
 * with WaitUntil, and the destructor calls end().
 */
#include "checker/test_processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

constexpr auto StartLimit = std::chrono::seconds(60);  // Wine starts a program in seconds
// Bounds how long end() waits for a killed child to be let go.
constexpr auto EndLimit = std::chrono::seconds(10);

// Asks `done` every few milliseconds until it says yes or `limit` has passed.
template <typename Question>
bool WaitUntil(std::chrono::milliseconds limit, Question done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is checked only after `done` says no, so `done` is asked at least once even
        // with a zero limit.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

#if defined(_WIN32)

namespace {

// Must match the suite and name of the test below, which gtest skips unless
// --gtest_also_run_disabled_tests is given.
constexpr wchar_t WaitingTest[] = L"WaitingChild.DISABLED_WaitsUntilItsInputCloses";

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// The child's part: it runs only when started by WaitingChild, which names it.
TEST(WaitingChild, DISABLED_WaitsUntilItsInputCloses) {
    std::fputs("waiting\n", stdout);
    std::fflush(stdout);
    // Reads and discards until end of input; the parent's write end is closed only in end().
    while (std::fgetc(stdin) != EOF) {
    }
}

std::uint32_t ThisProcessId() {
    return ::GetCurrentProcessId();
}

fs::path ThisProgram() {
    // 32768 wide characters is the longest extended-length path Windows allows; GetModuleFileNameW
    // returns the count it copied, which trims the string.
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

WaitingChild::WaitingChild(const fs::path& folder) : program_(ThisProgram()) {
    // The pipes are created inheritable so the child can receive its ends. The parent's ends are
    // then made non-inheritable, because a child holding the write end of its own input would
    // never see that input close.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!::CreatePipe(&inputRead, &inputWrite, &inherited, 0)) {
        return;
    }
    if (!::CreatePipe(&outputRead, &outputWrite, &inherited, 0)) {
        ::CloseHandle(inputRead);
        ::CloseHandle(inputWrite);
        return;
    }
    ::SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    // Quotes the program path so folders with spaces survive command-line parsing.
    std::wstring command = L"\"" + program_.wstring() + L"\" --gtest_also_run_disabled_tests " +
                           L"--gtest_filter=" + WaitingTest;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION started{};
    // The child inherits its pipe ends and starts in `folder`. The parent then closes its copies
    // of those ends, so that the output pipe breaks once the child is gone.
    const bool created = ::CreateProcessW(program_.c_str(), command.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, folder.c_str(), &startup, &started);
    ::CloseHandle(inputRead);
    ::CloseHandle(outputWrite);
    if (!created) {
        ::CloseHandle(inputWrite);
        ::CloseHandle(outputRead);
        return;
    }
    ::CloseHandle(started.hThread);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    input_ = reinterpret_cast<std::intptr_t>(inputWrite);
    // Its first words come from its test, once the system has loaded it whole.
    const bool waiting = WaitUntil(StartLimit, [&] {
        DWORD available = 0;
        // A failed peek, as when the child has exited and the pipe has broken, also stops the
        // wait; the second peek tells output from failure.
        return !::PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr) ||
               available > 0;
    });
    DWORD available = 0;
    const bool spoke =
        ::PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr) && available > 0;
    ::CloseHandle(outputRead);
    id_ = started.dwProcessId;
    running_ = true;
    // A child that never printed is killed and its id cleared, so id() reports 0 just as for a
    // child that never started.
    if (!waiting || !spoke) {
        end();
        id_ = 0;
    }
}

bool WaitingChild::end() {
    if (!running_) {
        return true;
    }
    ::TerminateProcess(Handle(process_), 1);
    const auto limit = static_cast<DWORD>(std::chrono::milliseconds(EndLimit).count());
    // TerminateProcess only begins ending the process; the wait is what confirms it has exited.
    const bool ended = ::WaitForSingleObject(Handle(process_), limit) == WAIT_OBJECT_0;
    ::CloseHandle(Handle(input_));
    // Its id stays taken for as long as a handle to it is open.
    ::CloseHandle(Handle(process_));
    // Cleared even after a timed-out wait, since both handles are now closed and nothing is left
    // to retry with.
    running_ = false;
    return ended;
}

#else

std::uint32_t ThisProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

fs::path ThisProgram() {
    return fs::read_symlink("/proc/self/exe");
}

// canonical resolves links, so program() names the real file that runs.
WaitingChild::WaitingChild(const fs::path& folder) : program_(fs::canonical("/bin/sleep")) {
    // Closed in the child by its exec, so that reading it ends once `sleep` runs.
    int exec[2];
    // pipe2 sets close-on-exec as the pipe is created, so a successful exec closes the child's
    // write end.
    if (::pipe2(exec, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(exec[0]);
        if (::chdir(folder.c_str()) == 0) {
            ::execl(program_.c_str(), "sleep", "60", static_cast<char*>(nullptr));
        }
        // Reached only when chdir or exec failed: one byte tells the parent so, and _exit skips
        // the copied process's exit handlers and stream flushes.
        const char failed = 1;
        [[maybe_unused]] const ssize_t told = ::write(exec[1], &failed, 1);
        ::_exit(127);
    }
    ::close(exec[1]);
    char failed = 0;
    ssize_t got = 0;
    // read returns 0 once every write end is closed, which a successful exec causes; one byte
    // means the child failed. An interrupted read is retried.
    do {
        got = ::read(exec[0], &failed, 1);
    } while (got < 0 && errno == EINTR);
    ::close(exec[0]);
    // When fork failed, the parent held the only write end and closed it, so the read above has
    // already returned.
    if (child < 0) {
        return;
    }
    id_ = static_cast<std::uint32_t>(child);
    running_ = true;
    if (got != 0) {
        end();
        id_ = 0;
    }
}

bool WaitingChild::end() {
    if (!running_) {
        return true;
    }
    const auto child = static_cast<pid_t>(id_);
    ::kill(child, SIGKILL);
    // waitpid with WNOHANG returns 0 while the child still runs; reaping it frees its id. An error
    // also returns nonzero and ends the wait.
    const bool ended = WaitUntil(EndLimit, [&] { return ::waitpid(child, nullptr, WNOHANG) != 0; });
    // Stays true if the child was not reaped, so a later end(), such as the destructor's, tries
    // again.
    running_ = !ended;
    return ended;
}

#endif

// Ending the child here means no test leaves it running, even when an assertion returns early.
WaitingChild::~WaitingChild() {
    end();
}
