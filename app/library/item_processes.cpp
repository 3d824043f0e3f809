// Child processes that each write one item of the standard library.
#include "app/library/item_processes.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace dorevezuvi {

namespace {

// Ends every process still listed and waits for each, so that none is left running or unreaped.
void end_all(std::vector<pid_t>& running)
{
    // Signals go to all before the first wait, so the children end side by side. Skipping -1
    // matters: kill(-1, ...) would signal every process this one may signal.
    for (const pid_t child : running)
        if (child != -1)
            kill(child, SIGKILL);
    for (pid_t& child : running) {
        if (child == -1)
            continue;
        while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
        }
        child = -1;
    }
}

} // namespace

bool run_item_processes(std::size_t count, std::size_t jobs, const std::function<pid_t(std::size_t)>& start,
                        const std::function<void(std::size_t index, bool started)>& failed)
{
    // The slot number is the item's index; -1 means not started or already reaped.
    std::vector<pid_t> running(count, -1);
    std::size_t next = 0, active = 0;
    for (;;) {
        for (; next < count && active < jobs; ++next, ++active) {
            running[next] = start(next);
            if (running[next] == -1) {
                failed(next, false);
                end_all(running);
                return false;
            }
        }
        // Reached only when nothing could be started or is left running; a count of 0 returns here
        // at once.
        if (active == 0)
            return true;
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended == -1) {
            if (errno == EINTR)
                continue;
            end_all(running);
            throw std::runtime_error("lost the item processes");
        }
        // The wait above takes any child of this process; one not listed here leaves the count
        // alone. A listed one has its slot cleared before end_all can run, as its id may already
        // belong to another process.
        const auto which = std::find(running.begin(), running.end(), ended);
        if (which == running.end())
            continue;
        *which = -1;
        --active;
        // A child ended by a signal has no exit status and counts as failed too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed(std::size_t(which - running.begin()), true);
            end_all(running);
            return false;
        }
    }
}

} // namespace dorevezuvi
