// Runs a piece of a test in a forked process of its own, as a second
// program on the same files would: true when the body returned true there.
#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

inline bool inAnotherProcess(const std::function<bool()> &body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
