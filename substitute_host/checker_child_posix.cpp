/*
 * Starts the checker with posix_spawn, with /dev/null as its input and one pipe as both its output
 * and its errors. It reads that pipe until end of file or until the deadline. If the deadline came
 * first it kills the child, and in every case it reaps it. An exit status is kept only for a
 * normal exit after the pipe closed in time.
 */
#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "checker_child.h"

extern char** environ;

CheckerChild RunCheckerChild(const std::string& program, const std::string& folder, int seconds) {
    // Under the Yama ptrace rule only a process's ancestors may read its memory: the checker,
    // a child, may read this one's only when this one says so.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    CheckerChild child;
    int pipe[2];
    // O_CLOEXEC keeps both ends out of the child; dup2 copies the write end onto 1 and 2 without
    // that flag, so the child holds only those.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        child.output = "cannot make a pipe\n";
        return child;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                         nullptr};
    pid_t id = 0;
    // Once spawned, the parent's copy of the write end is closed, or read would never see end of
    // file.
    const int spawned = ::posix_spawn(&id, program.c_str(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        child.output = "cannot start " + program + "\n";
        return child;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{pipe[0], POLLIN, 0};
        // A poll timeout or error leaves `ended` false, so the child is killed; with 300 ms left,
        // poll waits at most 300 ms.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        // End of file (0), or a read error, is taken as the child's end.
        if (got <= 0) {
            ended = true;
            break;
        }
        child.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    if (!ended) {
        ::kill(id, SIGKILL);
    }
    int status = 0;
    // waitpid reaps a killed child too; a child ended by a signal exits abnormally, so its status
    // stays empty.
    if (::waitpid(id, &status, 0) == id && ended && WIFEXITED(status)) {
        child.status = WEXITSTATUS(status);
    }
    return child;
}

#endif
