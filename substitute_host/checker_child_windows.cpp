/*
 * Starts the checker with CreateProcessA, handing it NUL as its input and one inheritable pipe as
 * both its output and its errors. It polls the pipe every 10 ms until the pipe closes or the
 * deadline passes. If the deadline came first it terminates the child. The exit code is kept only
 * when the pipe closed in time and the process then ended within 10000 ms.
 */
#if defined(_WIN32)

#include <windows.h>

#include <chrono>

#include "checker_child.h"

CheckerChild RunCheckerChild(const std::string& program, const std::string& folder, int seconds) {
    CheckerChild child;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reading = nullptr, writing = nullptr;
    if (!::CreatePipe(&reading, &writing, &inherited, 0)) {
        child.output = "cannot make a pipe\n";
        return child;
    }
    ::SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    // The read end was made non-inheritable just above, so the child inherits only the write end
    // and this NUL handle.
    const HANDLE nothing =
        ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    start.hStdOutput = writing;
    start.hStdError = writing;
    PROCESS_INFORMATION process{};
    // Each path is quoted so that one with spaces stays one argument.
    std::string commandLine = "\"" + program + "\" \"" + folder + "\"";
    const bool started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &start, &process);
    ::CloseHandle(writing);
    ::CloseHandle(nothing);
    if (!started) {
        ::CloseHandle(reading);
        child.output = "cannot start " + program + "\n";
        return child;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        DWORD waiting = 0;
        // PeekNamedPipe fails once every write end is closed. Peeking first means ReadFile is
        // called only when bytes wait, so it does not block past the deadline.
        if (!::PeekNamedPipe(reading, nullptr, 0, nullptr, &waiting, nullptr)) {
            ended = true;  // the child's end of the pipe is closed: it has ended
            break;
        }
        // Nothing waiting: sleep 10 ms and check the deadline again.
        if (waiting == 0) {
            ::Sleep(10);
            continue;
        }
        char buffer[4096];
        DWORD got = 0;
        if (!::ReadFile(reading, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            ended = true;
            break;
        }
        child.output.append(buffer, got);
    }
    ::CloseHandle(reading);
    if (!ended) {
        ::TerminateProcess(process.hProcess, 1);
    }
    DWORD status = 1;
    // A process that is still running after 10000 ms, or that was terminated, leaves the status
    // empty.
    if (::WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0 && ended &&
        ::GetExitCodeProcess(process.hProcess, &status)) {
        child.status = static_cast<int>(status);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return child;
}

#endif
