// A run of item processes: all of them, or at the first failure none left behind.
#include "app/library/item_processes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;

enum class item_t { succeeds, fails, cannot_start, outlives };

// `/bin/sh -c script argument`, its output to nowhere: a command that the shell starts and that outlives it
// keeps no pipe of the test's open
pid_t start_shell(const std::string& script, const std::string& argument)
{
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), argument.c_str(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int descriptor : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, descriptor, "/dev/null", O_RDWR, 0);
    pid_t child = -1;
    const int started = posix_spawn(&child, "/bin/sh", &files, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    return started == 0 ? child : -1;
}

} // namespace

TEST(ItemProcesses, AllOrNoneLeftBehind)
{
    char pattern[] = "/tmp/item-processes-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path marks(pattern);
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
        const fs::path case_marks = marks / std::to_string(&c - cases);
        fs::create_directory(case_marks);
        std::vector<pid_t> started;
        std::vector<std::pair<std::size_t, bool>> failures;
        const auto start = [&](std::size_t index) -> pid_t {
            const std::string mark = (case_marks / std::to_string(index)).string();
            pid_t child = -1;
            switch (c.items.at(index)) {
            case item_t::succeeds: child = start_shell("exit 0", mark); break;
            case item_t::fails: child = start_shell("exit 3", mark); break;
            case item_t::cannot_start: return -1;
            // leaves a mark if it lives to its own end
            case item_t::outlives: child = start_shell("sleep 20; : > \"$0\"", mark); break;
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
    }
    fs::remove_all(marks);
}

} // namespace dorevezuvi
