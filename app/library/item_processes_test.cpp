// A run of item processes: all of them, or at the first failure none left behind.
#include "app/library/item_processes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/application/test_folder.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;

enum class item_t { succeeds, fails, cannot_start, outlives };

// A child process, its input and output to nowhere, that ends with `status`; given a delay, it first sleeps
// that long and then leaves `mark`. It is one process throughout (no shell, whose commands would live on
// when it is killed), so that ending it ends all it started.
pid_t start_child(int status, unsigned delay_seconds, const std::string& mark)
{
    const char* mark_path = mark.c_str();
    const pid_t child = fork();
    if (child != 0)
        return child;
    // the child of a program that may have threads: only calls that are safe after fork, then _exit
    const int nowhere = open("/dev/null", O_RDWR);
    for (const int descriptor : {0, 1, 2})
        dup2(nowhere, descriptor);
    if (delay_seconds > 0) {
        sleep(delay_seconds);
        const int made = open(mark_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (made != -1)
            close(made);
    }
    _exit(status);
}

} // namespace

TEST(ItemProcesses, AllOrNoneLeftBehind)
{
    const testing::temp_folder_t marks;
    ASSERT_FALSE(marks.path.empty());
    // what an item starts becomes this process's child when the item ends, so that it is seen here if it lives on
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    using items_t = std::vector<item_t>;
    const struct {
        items_t items;
        std::size_t jobs;
        bool succeeds;
        std::vector<std::pair<std::size_t, bool>> failures;
        std::size_t started;
    } cases[] = {
        {items_t(5, item_t::succeeds), 2, true, {}, 5},
        // the first failure: no further process starts, the others end at once and are reaped
        {{item_t::outlives, item_t::fails, item_t::outlives, item_t::succeeds, item_t::succeeds}, 3, false, {{1, true}}, 3},
        {{item_t::outlives, item_t::outlives, item_t::cannot_start, item_t::succeeds}, 3, false, {{2, false}}, 2},
    };
    for (const auto& c : cases) {
        // each case marks in a folder of its own
        const fs::path case_marks = marks.path / std::to_string(&c - cases);
        fs::create_directory(case_marks);
        std::vector<pid_t> started;
        std::vector<std::pair<std::size_t, bool>> failures;
        const auto start = [&](std::size_t index) -> pid_t {
            const std::string mark = (case_marks / std::to_string(index)).string();
            pid_t child = -1;
            switch (c.items.at(index)) {
            case item_t::succeeds: child = start_child(0, 0, mark); break;
            case item_t::fails: child = start_child(3, 0, mark); break;
            case item_t::cannot_start: return -1;
            // leaves a mark if it lives to its own end
            case item_t::outlives: child = start_child(0, 20, mark); break;
            }
            if (child != -1)
                started.push_back(child);
            return child;
        };
        EXPECT_EQ(run_item_processes(c.items.size(), c.jobs, start,
                                     [&](std::size_t index, bool began) { failures.emplace_back(index, began); }),
                  c.succeeds);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(started.size(), c.started);
        for (const pid_t pid : started) {
            errno = 0;
            // a process still running, or ended but not reaped, still answers
            EXPECT_EQ(kill(pid, 0), -1) << "process " << pid << " is left behind";
            EXPECT_EQ(errno, ESRCH);
        }
        for (std::size_t index = 0; index < c.items.size(); ++index)
            EXPECT_FALSE(fs::exists(case_marks / std::to_string(index))) << "item " << index << " ran to its own end";
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process that an item started is left behind";
        EXPECT_EQ(errno, ECHILD);
    }
}

} // namespace dorevezuvi
