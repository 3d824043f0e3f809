// Every thread's stack of the calling process, printed by the debugger to standard output: what a case that
// hangs shows of where each of its threads waits.
#pragma once

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

extern char** environ;

namespace quorvel::testing {

// The debugger stops every thread of the process while it reads them, the one waiting here too, so the time
// limit is kept by processes outside: `timeout` asks a debugger that has not ended within `limit` to end
// (it detaches first), kills it a few seconds later, and the shell around it lets the process go on if the
// debugger's stop outlived it. A loaded machine, or a debugger that cannot read the process, then costs the
// case `limit` instead of its whole time-out.
inline void print_thread_stacks(std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::fflush(stdout);
    std::fflush(stderr);
    // a process that restricts tracing to its ancestors lets the debugger, its child, attach all the same
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(::getpid());
    const std::string seconds = std::to_string(limit.count());
    const char* script = "timeout --kill-after=5 \"$0\" gdb -batch -nx -p \"$1\" -ex 'thread apply all bt'; "
                         "status=$?; kill -CONT \"$1\"; exit $status";
    const char* argv[] = {"/bin/sh", "-c", script, seconds.c_str(), pid.c_str(), nullptr};
    pid_t shell = -1;
    int status = 0;
    if (::posix_spawn(&shell, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        status = 127 << 8;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // timeout's own statuses: the debugger not found (or not run), asked to end, killed
    if (code == 127 || code == 126)
        std::printf("the threads' stacks cannot be printed: no debugger (gdb) could be started\n");
    else if (code == 124 || code == 137)
        std::printf("the debugger printed no stacks within %lld s and was stopped\n",
                    static_cast<long long>(limit.count()));
    std::fflush(stdout);
}

} // namespace quorvel::testing
