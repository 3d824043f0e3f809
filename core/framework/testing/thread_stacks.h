// Every thread's stack of the calling process, printed by the debugger to standard output: what a case that
// hangs shows of where each of its threads waits.
#pragma once

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

extern char** environ;

namespace quorvel::testing {

inline void print_thread_stacks()
{
    std::fflush(stdout);
    std::fflush(stderr);
    // a process that restricts tracing to its ancestors lets the debugger, its child, attach all the same
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(::getpid());
    const char* argv[] = {"gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr};
    pid_t debugger = -1;
    if (::posix_spawnp(&debugger, "gdb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        std::printf("the threads' stacks cannot be printed: no debugger (gdb) could be started\n");
        std::fflush(stdout);
        return;
    }
    int status = 0;
    while (::waitpid(debugger, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace quorvel::testing
