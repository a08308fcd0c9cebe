// Runs a child with its standard output and error caught, for tests of programs that start programs.
// The child may start further programs: the output is read until every writer has closed it.
#pragma once

#include "compat/win32.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace compat::test {

struct ChildResult {
    int exitCode = -1; // -1: no child, or it did not exit normally
    std::string out, err;
};

// `start` spawns the child, which inherits standard output and error, and returns its process id (or -1).
inline ChildResult RunCaught(const std::function<pid_t()>& start)
{
    ChildResult result;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(out[1], 1);
    dup2(err[1], 2);
    const pid_t pid = start();
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// CreateProcessA as a program calls it: the new process id, or -1 when nothing was started.
inline pid_t StartProcess(const char* application, std::string commandLine, const char* directory = nullptr)
{
    STARTUPINFOA si = {};
    si.cb = 68;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(application, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, &si, &pi))
        return -1;
    return static_cast<pid_t>(pi.dwProcessId);
}

// The NUL-ended texts that print_args writes.
inline std::vector<std::string> SplitAtNuls(const std::string& text)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start) + "<no NUL>");
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace compat::test
